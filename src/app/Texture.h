#pragma once

#include <epoxy/gl.h>

#include <string>

// Loads a BMP file (8, 24 or 32 bits per pixel) into a mipmapped 2D texture, left bound to
// GL_TEXTURE_2D. Returns its name, or 0 with no GL object created. Prints nothing.
GLuint createTexture(const std::string& fileName);
