#pragma once

#include "AppState.h"

// The largest framebuffer the driver can draw into: in each direction the smaller of
// GL_MAX_VIEWPORT_DIMS and GL_MAX_RENDERBUFFER_SIZE. Drawing into a larger one can bring the
// driver down (Mesa's llvmpipe crashes at 32767 x 32767).

// Reads the limit into app (the context must be current) and gives it to the window manager
// as the window's largest size, in screen units.
void limitWindowSize(GLFWwindow* window);

// Whether a framebuffer of the given size in pixels is within the limit; true while no limit
// has been read.
bool framebufferWithinLimit(int framebufferWidth, int framebufferHeight);

// Asks for the largest window whose framebuffer is within the limit, keeping a size that is
// within it already, from the window's framebuffer size in pixels and its live size in screen
// units. For window managers that ignore the limit, and for no window manager.
void requestLargestWindow(GLFWwindow* window, int framebufferWidth, int framebufferHeight);
