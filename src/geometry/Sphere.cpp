#include "Sphere.h"
