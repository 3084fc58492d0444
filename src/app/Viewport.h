#pragma once

// Reads the window and framebuffer sizes into app and sets the viewport to the framebuffer.
void updateViewport();

// updateViewport, then puts the perspective into app.projectionMatrix.
void updateProjection();
