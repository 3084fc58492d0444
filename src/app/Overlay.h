#pragma once

#include <spheres/text/FontRenderer.h>
#include "FrameRate.h"

// The one text renderer. main initialises it once the context is current and never releases
// it: its GL objects go with the context, and it is destroyed after glfwTerminate.
extern spheres::FontRenderer fontRenderer;

// The frame-rate text of the top-right corner; its first interval starts with the first frame.
extern FrameRateCounter frameRate;

// Draws the sphere's figures (white, top-left) and the frame rate (yellow, top-right) in window
// units over the scene, then restores the viewport and the perspective projection. Expects no
// program, vertex array or texture bound; leaves blending on and the text colour yellow.
void drawOverlayText();

// Counts the frame and draws the frame-rate text right-aligned one unit from the right edge.
void drawFrameRate();
