#pragma once

// The font headers moved to spheres/font/; this name stays for programs written against 2.x.
#include <spheres/font/FontDescriptor.h>
