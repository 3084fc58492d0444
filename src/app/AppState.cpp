#include "AppState.h"

using namespace spheres;

AppState app;

// Same translation unit, so the flat mesh is generated before the smooth one.
Sphere sphereFlat(1.0f, 36, 18, false, 2);
Sphere sphereSmooth(1.0f, 36, 18, true, 2);

void resetAppState() {
    app = AppState();
}
