#pragma once

// Draws the sphere's figures and the frame rate over the scene, then restores the perspective
// projection. Expects no program, vertex array or texture bound.
void drawOverlayText();
