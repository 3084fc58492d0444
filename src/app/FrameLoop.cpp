#include "FrameLoop.h"

#include <iostream>

#include "AppState.h"
#include "FramebufferLimit.h"
#include "Overlay.h"
#include "Scene.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#endif

namespace {

// A frame, or none into a framebuffer the driver cannot draw: then asks for a smaller window,
// whose size arrives as an event. Returns whether it drew. The size checked is the live one,
// read before the frame's first GL call: the driver draws at it, and a resize can be on the
// screen before its event has reached onFramebufferSize.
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

void finish() {
    // The lighting program and the text renderer's objects go with the context.
    glfwTerminate();
    std::cout << "Terminate program" << std::endl;
}

#ifdef __EMSCRIPTEN__
// Input arrives between the browser's frames, so a close asked for by a key shows here before
// another frame is drawn, as on the desktop.
void browserFrame() {
    if (glfwWindowShouldClose(app.window)) {
        emscripten_cancel_main_loop();
        finish();
        return;
    }
    // The overlay's lines go out in a draw call per colour rather than one per line: each draw
    // call costs the browser more than the pixels of a line of text.
    fontRenderer.beginBatch();
    drawFrameWithinLimit();
    fontRenderer.endBatch();
}
#endif

}  // namespace

void runFrameLoop() {
#ifdef __EMSCRIPTEN__
    // At the display's rate; the swap interval of 1 asks the same of the desktop.
    emscripten_set_main_loop(browserFrame, 0, false);
#else
    // Callbacks run inside glfwPollEvents, so their changes show from the next frame on. The
    // timeout asks again for a smaller window should its size never come.
    while (!glfwWindowShouldClose(app.window)) {
        if (drawFrameWithinLimit()) {
            glfwPollEvents();
        } else {
            glfwWaitEventsTimeout(1.0);
        }
    }
    finish();
#endif
}
