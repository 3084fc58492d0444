// The browser's frame loop, linked in place of src/app/FrameLoop.cpp: the browser calls each
// frame, so runFrameLoop only registers it and returns.
#include <emscripten/emscripten.h>

#include "AppState.h"
#include "FrameLoop.h"
#include "Overlay.h"

namespace {

// Input arrives between the browser's frames, so a close asked for by a key shows here before
// another frame is drawn, as on the desktop.
void browserFrame() {
    if (glfwWindowShouldClose(app.window)) {
        emscripten_cancel_main_loop();
        finishFrames();
        return;
    }
    // The overlay's lines go out in a draw call per colour rather than one per line: each draw
    // call costs the browser more than the pixels of a line of text.
    fontRenderer.beginBatch();
    drawFrameWithinLimit();
    fontRenderer.endBatch();
}

}  // namespace

void runFrameLoop() {
    // At the display's rate; the swap interval of 1 asks the same of the desktop.
    emscripten_set_main_loop(browserFrame, 0, false);
}
