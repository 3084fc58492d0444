#include "FramebufferLimit.h"

#include <algorithm>

namespace {

// Screen units for a framebuffer extent: they differ from pixels on high-density displays.
int toScreenUnits(int pixels, int windowSize, int framebufferSize) {
    if (windowSize <= 0 || framebufferSize <= 0) {
        return pixels;
    }
    return static_cast<int>(static_cast<long long>(pixels) * windowSize / framebufferSize);
}

}  // namespace

void limitWindowSize(GLFWwindow* window) {
    GLint viewport[2] = {0, 0};
    GLint renderbuffer = 0;
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    app.fbLimitWidth = std::min(viewport[0], renderbuffer);
    app.fbLimitHeight = std::min(viewport[1], renderbuffer);
    glfwSetWindowSizeLimits(window, GLFW_DONT_CARE, GLFW_DONT_CARE,
                            toScreenUnits(app.fbLimitWidth, app.windowWidth, app.fbWidth),
                            toScreenUnits(app.fbLimitHeight, app.windowHeight, app.fbHeight));
}

bool framebufferWithinLimit() {
    if (app.fbLimitWidth <= 0 || app.fbLimitHeight <= 0) {
        return true;
    }
    return app.fbWidth <= app.fbLimitWidth && app.fbHeight <= app.fbLimitHeight;
}

void requestLargestWindow(GLFWwindow* window) {
    const int width = app.fbWidth > app.fbLimitWidth
                          ? toScreenUnits(app.fbLimitWidth, app.windowWidth, app.fbWidth)
                          : app.windowWidth;
    const int height = app.fbHeight > app.fbLimitHeight
                           ? toScreenUnits(app.fbLimitHeight, app.windowHeight, app.fbHeight)
                           : app.windowHeight;
    glfwSetWindowSize(window, width, height);
}
