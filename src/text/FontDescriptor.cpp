#include "FontDescriptor.h"
