#pragma once

#include <spheres/gl/Dialect.h>

// Uploads sphereFlat and sphereSmooth into their vertex arrays and buffers and wires the
// lighting program's attributes to the interleaved records. Creates only the objects whose names
// are still 0, so it also serves to re-upload after the meshes changed. Leaves no vertex array
// or buffer bound.
void createSphereBuffers();

// What the web build's line mode draws the spheres' edges from: built here at each upload.
extern spheres::EdgeScratch sphereEdges;
