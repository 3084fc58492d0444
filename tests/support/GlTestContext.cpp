#include "GlTestContext.h"

#include <cstdio>
#include <cstdlib>

bool glContextRequired() {
    return std::getenv("SPHERES_REQUIRE_GL") != nullptr;
}

namespace {

// Without it a missing context shows only as a skipped test.
void printGlfwError(int code, const char* description) {
    std::fprintf(stderr, "GLFW error 0x%x: %s\n", code, description);
}

}  // namespace

GlTestContext::GlTestContext(int width, int height, bool visible) {
    glfwSetErrorCallback(printGlfwError);
    if (!glfwInit()) {
        std::fprintf(stderr, "glfwInit failed\n");
        return;
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_VISIBLE, visible ? GLFW_TRUE : GLFW_FALSE);
    window = glfwCreateWindow(width, height, "test", nullptr, nullptr);
    if (window == nullptr) {
        glfwTerminate();
        return;
    }
    glfwMakeContextCurrent(window);
}

GlTestContext::~GlTestContext() {
    if (window != nullptr) {
        glfwDestroyWindow(window);
        glfwTerminate();
    }
}
