// The page's ways into the demo (web/page.js calls them as Module._name). Pointer input and
// size changes go through the demo's own callbacks, as GLFW would deliver them; the mesh
// controls rebuild the middle sphere's mesh, which the overlay describes; the page's buttons
// press the demo's keys; a lost drawing context pauses the demo, which builds its GL objects
// again when the context is back.
#include <cstdint>

#include <emscripten/emscripten.h>

#include "AppState.h"
#include "Callbacks.h"
#include "LightingProgram.h"
#include "Overlay.h"
#include "Scene.h"
#include "SphereBuffers.h"
#include "Texture.h"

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

// The mesh the demo starts with, field by field: radius, sectors, stacks, up axis.
EMSCRIPTEN_KEEPALIVE double spheresDemoMesh(int field) {
    switch (field) {
        case 0:
            return demoMesh.radius;
        case 1:
            return demoMesh.sectorCount;
        case 2:
            return demoMesh.stackCount;
        case 3:
            return demoMesh.upAxis;
        default:
            return 0;
    }
}

// A key of GLFW's numbering pressed and released, as the keyboard would.
EMSCRIPTEN_KEEPALIVE void spheresPressKey(int key) {
    if (running()) {
        onKey(app.window, key, 0, GLFW_PRESS, 0);
        onKey(app.window, key, 0, GLFW_RELEASE, 0);
    }
}

// The browser took the context away: no frames until it is back. Calls into a lost context do
// nothing, so the deletes only give up the names, which the objects made again do not reuse.
EMSCRIPTEN_KEEPALIVE void spheresContextLost() {
    if (!running()) {
        return;
    }
    emscripten_pause_main_loop();
    fontRenderer.release();
    releaseEdgeScratch(sphereEdges);
    releaseSceneObjects();
    glDeleteProgram(app.lightingProgram);
    app.lightingProgram = 0;
}

// The context is back, empty: the GL objects again from what the demo holds (the meshes as
// they are now, inside out or not, the render mode, the view), the texture from the BMP the
// page wrote into the file system, then the frames go on. Returns the texture's name, 0 for
// none.
EMSCRIPTEN_KEEPALIVE std::uint32_t spheresContextRestored() {
    if (!running()) {
        return 0;
    }
    setFixedGlState();
    applyRenderMode(app.renderMode);
    createLightingProgram();
    createSphereBuffers();
    fontRenderer.initialize();
    app.earthTexture = createTexture("earth2048.bmp");
    updateProjection();
    emscripten_resume_main_loop();
    return app.earthTexture;
}

EMSCRIPTEN_KEEPALIVE std::uint32_t spheresVertexCount() {
    return sphereSmooth.getVertexCount();
}

EMSCRIPTEN_KEEPALIVE std::uint32_t spheresIndexCount() {
    return sphereSmooth.getIndexCount();
}

}  // extern "C"
