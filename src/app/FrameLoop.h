#pragma once

// Draws frames until the window is asked to close, then terminates GLFW and prints
// "Terminate program". The desktop stays in here; in a browser, which draws each frame from a
// callback of its own, it returns at once and the closing happens in a later callback.
void runFrameLoop();
