#include "Overlay.h"

#include "Scene.h"

// Text arrives with the font renderer; until then only the projection is restored.
void drawOverlayText() {
    updateProjection();
}
