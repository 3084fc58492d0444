/*
 * Keeps the window small enough for the driver to draw into. The limits read once into app serve
 * both the hint to the window manager and the check made before each frame; when that check fails,
 * a smaller window is requested.
 */
#include "FramebufferLimit.h"

#include <algorithm>

namespace {

// Screen units for a framebuffer extent: they differ from pixels on high-density displays.
int toScreenUnits(int pixels, int windowSize, int framebufferSize) {
    // A size of zero gives no usable ratio and would divide by zero, so pixels count as screen
    // units.
    if (windowSize <= 0 || framebufferSize <= 0) {
        return pixels;
    }
    // Multiplied before dividing, in 64 bits to avoid overflow: 16384 pixels with a 1500-unit
    // window on a 3000-pixel framebuffer give 8192 units. Any fraction is cut off, towards the
    // smaller window.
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
    // The ratio comes from app's sizes, so they should match the live window by now.
    glfwSetWindowSizeLimits(window, GLFW_DONT_CARE, GLFW_DONT_CARE,
                            toScreenUnits(app.fbLimitWidth, app.windowWidth, app.fbWidth),
                            toScreenUnits(app.fbLimitHeight, app.windowHeight, app.fbHeight));
}

bool framebufferWithinLimit(int framebufferWidth, int framebufferHeight) {
    if (app.fbLimitWidth <= 0 || app.fbLimitHeight <= 0) {
        return true;
    }
    return framebufferWidth <= app.fbLimitWidth && framebufferHeight <= app.fbLimitHeight;
}

void requestLargestWindow(GLFWwindow* window, int framebufferWidth, int framebufferHeight) {
    // app's sizes are the last resize event's, which may be older than the framebuffer's.
    int windowWidth = 0;
    int windowHeight = 0;
    glfwGetWindowSize(window, &windowWidth, &windowHeight);
    // Each direction is judged by itself: a framebuffer that is only too wide keeps its window
    // height.
    const int width = framebufferWidth > app.fbLimitWidth
                          ? toScreenUnits(app.fbLimitWidth, windowWidth, framebufferWidth)
                          : windowWidth;
    const int height = framebufferHeight > app.fbLimitHeight
                           ? toScreenUnits(app.fbLimitHeight, windowHeight, framebufferHeight)
                           : windowHeight;
    glfwSetWindowSize(window, width, height);
}
