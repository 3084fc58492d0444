// The page's ways into the demo (web/page.js calls them as Module._name). Pointer input and
// size changes go through the demo's own callbacks, as GLFW would deliver them; the mesh
// controls rebuild the middle sphere's mesh, which the overlay describes.
#include <cstdint>

#include <emscripten/emscripten.h>

#include "AppState.h"
#include "Callbacks.h"
#include "SphereBuffers.h"

using namespace spheres;

namespace {

bool running() {
    return app.window != nullptr && !glfwWindowShouldClose(app.window);
}

// Space turns both meshes inside out; a mesh generated again from its own parameters shows
// whether it is.
bool insideOut(const Sphere& sphere) {
    const Sphere fresh(sphere.getRadius(), sphere.getSectorCount(), sphere.getStackCount(),
                       sphere.isSmooth(), sphere.getUpAxis());
    return fresh.getIndices() != sphere.getIndices() || fresh.getNormals() != sphere.getNormals();
}

}  // namespace

extern "C" {

// A button of GLFW's numbering pressed (1) or released (0) where glfwGetCursorPos says.
EMSCRIPTEN_KEEPALIVE void spheresMouseButton(int button, int pressed) {
    if (running()) {
        onMouseButton(app.window, button, pressed != 0 ? GLFW_PRESS : GLFW_RELEASE, 0);
    }
}

// The pointer at (x, y) in window units, origin top-left.
EMSCRIPTEN_KEEPALIVE void spheresCursorMoved(double x, double y) {
    if (running()) {
        onCursorPos(app.window, x, y);
    }
}

// The page gave the canvas another size; the sizes are read back through GLFW.
EMSCRIPTEN_KEEPALIVE void spheresFramebufferResized() {
    if (running()) {
        onFramebufferSize(app.window, 0, 0);
    }
}

// The middle sphere's mesh (which the textured one shares) from new parameters, uploaded at
// once into the existing buffers; it keeps the side out that Space has chosen.
EMSCRIPTEN_KEEPALIVE void spheresSetMesh(float radius, int sectorCount, int stackCount, int upAxis,
                                         int smooth) {
    if (!running()) {
        return;
    }
    const bool turned = insideOut(sphereSmooth);
    sphereSmooth = Sphere(radius, sectorCount, stackCount, smooth != 0, upAxis);
    if (turned) {
        sphereSmooth.turnInsideOut();
    }
    createSphereBuffers();
}

EMSCRIPTEN_KEEPALIVE std::uint32_t spheresVertexCount() {
    return sphereSmooth.getVertexCount();
}

EMSCRIPTEN_KEEPALIVE std::uint32_t spheresIndexCount() {
    return sphereSmooth.getIndexCount();
}

}  // extern "C"
