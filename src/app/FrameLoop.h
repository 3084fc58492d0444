#pragma once

// Draws frames until the window is asked to close, then terminates GLFW and prints
// "Terminate program". The desktop stays in here (FrameLoop.cpp); a browser, which draws each
// frame from a callback of its own, links a loop of its own instead (web/BrowserFrameLoop.cpp),
// which returns at once and closes in a later callback.
void runFrameLoop();

// The steps both loops share.

// One frame: the spheres, the overlay, the buffer swap.
void renderFrame();

// A frame, or none into a framebuffer the driver cannot draw: then asks for a smaller window,
// whose size arrives as an event. Returns whether it drew.
bool drawFrameWithinLimit();

// Terminates GLFW, which takes the context and the GL objects with it, and prints
// "Terminate program".
void finishFrames();
