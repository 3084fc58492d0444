#include "FrameLoop.h"

#include "AppState.h"

void runFrameLoop() {
    // Callbacks run inside glfwPollEvents, so their changes show from the next frame on. The
    // timeout asks again for a smaller window should its size never come.
    while (!glfwWindowShouldClose(app.window)) {
        if (drawFrameWithinLimit()) {
            glfwPollEvents();
        } else {
            glfwWaitEventsTimeout(1.0);
        }
    }
    finishFrames();
}
