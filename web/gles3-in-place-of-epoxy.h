#pragma once

// The web build's stand-in for libepoxy's <epoxy/gl.h> (web.cmake copies it there): WebGL 2 is
// OpenGL ES 3.0, whose entry points Emscripten links directly, so there is nothing to load.
#include <GLES3/gl3.h>
