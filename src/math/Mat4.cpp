#include "Mat4.h"
