#include "EmbeddedFont.h"
