#include "AppState.h"

using namespace spheres;

AppState app;

// Same translation unit, so the flat mesh is generated before the smooth one.
Sphere sphereFlat(demoMesh.radius, demoMesh.sectorCount, demoMesh.stackCount, false,
                  demoMesh.upAxis);
Sphere sphereSmooth(demoMesh.radius, demoMesh.sectorCount, demoMesh.stackCount, true,
                    demoMesh.upAxis);

void resetAppState() {
    app = AppState();
}
