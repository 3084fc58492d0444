#include <iostream>

#include "AppState.h"
#include "FrameLoop.h"
#include "FramebufferLimit.h"
#include "Overlay.h"
#include "Scene.h"

void renderFrame() {
    drawScene();
    drawOverlayText();
    glfwSwapBuffers(app.window);
}

// The size checked is the live one, read before the frame's first GL call: the driver draws at
// it, and a resize can be on the screen before its event has reached onFramebufferSize.
bool drawFrameWithinLimit() {
    int framebufferWidth = 0;
    int framebufferHeight = 0;
    glfwGetFramebufferSize(app.window, &framebufferWidth, &framebufferHeight);
    if (framebufferWithinLimit(framebufferWidth, framebufferHeight)) {
        renderFrame();
        return true;
    }
    requestLargestWindow(app.window, framebufferWidth, framebufferHeight);
    return false;
}

void finishFrames() {
    // The lighting program and the text renderer's objects go with the context.
    glfwTerminate();
    std::cout << "Terminate program" << std::endl;
}
