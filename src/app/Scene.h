#pragma once

// The fixed GL state set once at start-up: unpack alignment 4, depth test with GL_LEQUAL,
// back-face culling, clear to black.
void setFixedGlState();

// Reads the window and framebuffer sizes into app and sets the viewport to the framebuffer.
void updateViewport();

// updateViewport, then puts the perspective into app.projectionMatrix.
void updateProjection();

// Clears and draws the three spheres; leaves no program, vertex array or texture bound.
void drawScene();

// One frame: the spheres, the overlay, the buffer swap.
void renderFrame();
