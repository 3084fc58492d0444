#pragma once

#include "AppState.h"

void onGlfwError(int code, const char* description);
void onFramebufferSize(GLFWwindow* window, int width, int height);
void onKey(GLFWwindow* window, int key, int scancode, int action, int mods);
void onMouseButton(GLFWwindow* window, int button, int action, int mods);
void onCursorPos(GLFWwindow* window, double x, double y);

// Escape's release: deletes the spheres' buffers, vertex arrays and the texture, names to 0.
void releaseSceneObjects();
// D's GL state for a render mode (0 filled, 1 wireframe, 2 points).
void applyRenderMode(int mode);

// Registers the four window callbacks and the error callback, in that order.
void registerCallbacks(GLFWwindow* window);
