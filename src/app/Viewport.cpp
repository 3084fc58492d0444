#include "Viewport.h"

#include <spheres/math/Mat4.h>
#include "AppState.h"

using namespace spheres;

void updateViewport() {
    glfwGetWindowSize(app.window, &app.windowWidth, &app.windowHeight);
    glfwGetFramebufferSize(app.window, &app.fbWidth, &app.fbHeight);
    glViewport(0, 0, app.fbWidth, app.fbHeight);
}

void updateProjection() {
    updateViewport();
    // Aspect from screen units, viewport from pixels: they differ on high-density displays.
    const float aspect = static_cast<float>(app.windowWidth) / static_cast<float>(app.windowHeight);
    app.projectionMatrix = perspectiveMatrix(40.0f, aspect, 0.1f, 100.0f);
}
