#pragma once

// Whoever includes GLFW first decides on its GL header; from here it must be none, so that the
// loader's header may still follow.
#ifndef GLFW_INCLUDE_NONE
#define GLFW_INCLUDE_NONE
#endif
#include <GLFW/glfw3.h>

namespace spheres {

// Asks GLFW for the OpenGL 3.3 core profile that every window of the project draws with.
// macOS creates core contexts only when they are also forward-compatible.
inline void requestCoreContextHints() {
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
#ifdef __APPLE__
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
#endif
}

}  // namespace spheres
