#pragma once

// The viewport and projection, for the callers that set up a frame.
#include "Viewport.h"

// The fixed GL state set once at start-up: unpack alignment 4, depth test with GL_LEQUAL,
// back-face culling, clear to black.
void setFixedGlState();

// Clears and draws the three spheres; leaves no program, vertex array or texture bound.
void drawScene();
