/*
 * Starts GLFW and makes a window's context current for a test; failure leaves the window null,
 * which the caller must check.
 */
#include "GlTestContext.h"

#include <cstdio>
#include <cstdlib>

#include <spheres/platform/ContextHints.h>
#include <spheres/platform/JoystickLibrary.h>

using namespace spheres;

bool glContextRequired() {
    // Only presence counts: even "0" makes a context required.
    return std::getenv("SPHERES_REQUIRE_GL") != nullptr;
}

namespace {

// Without it a missing context shows only as a skipped test.
void printGlfwError(int code, const char* description) {
    std::fprintf(stderr, "GLFW error 0x%x: %s\n", code, description);
}

}  // namespace

GlTestContext::GlTestContext(int width, int height, bool visible) {
    // Set before glfwInit so that its own errors are printed too.
    glfwSetErrorCallback(printGlfwError);
    if (!glfwInit()) {
        std::fprintf(stderr, "glfwInit failed\n");
        return;
    }
    keepJoystickLibraryLoaded();
    requestCoreContextHints();
    glfwWindowHint(GLFW_VISIBLE, visible ? GLFW_TRUE : GLFW_FALSE);
    window = glfwCreateWindow(width, height, "test", nullptr, nullptr);
    if (window == nullptr) {
        // The destructor skips a null window, so GLFW is shut down here.
        glfwTerminate();
        return;
    }
    glfwMakeContextCurrent(window);
}

GlTestContext::~GlTestContext() {
    if (window != nullptr) {
        glfwDestroyWindow(window);
        // Ends GLFW for the whole process, including any other GlTestContext's window.
        glfwTerminate();
    }
}
