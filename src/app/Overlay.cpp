/*
 * Lays the text over the scene in window units and leaves the perspective in place for the next
 * frame. drawOverlayText reads the sizes, gives the font renderer an orthographic projection and
 * writes the mesh figures downwards from the top. drawFrameRate relies on that projection and on
 * the window width just read, so it runs from there, once a frame, because each call counts a
 * frame.
 */
#include "Overlay.h"

#include <iomanip>
#include <sstream>
#include <string>

#include <spheres/math/Mat4.h>
#include "AppState.h"
#include "Viewport.h"

using namespace spheres;

FontRenderer fontRenderer;
FrameRateCounter frameRate;

void drawOverlayText() {
    // Both sizes are read here, so after a resize the text follows the new edges at once.
    updateViewport();

    // Window units, origin bottom-left, y up.
    app.projectionMatrix = orthoMatrix(0.0f, static_cast<float>(app.windowWidth), 0.0f,
                                       static_cast<float>(app.windowHeight), -1.0f, 1.0f);
    fontRenderer.setViewProjection(app.projectionMatrix);

    const float lineHeight = static_cast<float>(fontRenderer.getLineHeight());
    // With a window 500 high, a base of 26 and a line height of 32, the lines are drawn at y =
    // 474, 442, 410 and so on.
    float y = static_cast<float>(app.windowHeight - fontRenderer.getBase());
    fontRenderer.setTextColor(1.0f, 1.0f, 1.0f, 1.0f);

    std::ostringstream stream;
    stream << std::fixed << std::setprecision(3);
    // Draws what the stream holds and moves down a line.
    auto drawLine = [&]() {
        fontRenderer.drawString(1.0f, y, stream.str().c_str());
        // Empties the text but keeps the number format, which affects only the radius: 1 shows as
        // "1.000".
        stream.str("");
        y -= lineHeight;
    };
    stream << "Sphere Radius: " << sphereSmooth.getRadius();
    drawLine();
    stream << "Sector Count: " << sphereSmooth.getSectorCount();
    drawLine();
    stream << "Stack Count: " << sphereSmooth.getStackCount();
    drawLine();
    stream << "Vertex Count: " << sphereSmooth.getVertexCount();
    drawLine();
    stream << "Index Count: " << sphereSmooth.getIndexCount();
    drawLine();

    drawFrameRate();
    updateProjection();
}

void drawFrameRate() {
    const std::string& text = frameRate.countFrame();
    const int width = fontRenderer.measureString(text.c_str());
    fontRenderer.setTextColor(1.0f, 1.0f, 0.0f, 1.0f);
    // A text 100 wide in a window 1500 wide starts at x = 1399.
    fontRenderer.drawString(static_cast<float>(app.windowWidth - width - 1),
                            static_cast<float>(app.windowHeight - fontRenderer.getBase()),
                            text.c_str());
}
