/*
 * Calls the window callbacks directly, without real input events, and checks what they leave in
 * the global app state, the GL state and the sphere meshes. CursorTest runs one drag per table row
 * with the held buttons set by hand; InputTest covers sequences of moves, buttons, keys and the
 * resize and error lines. Both rely on the AppGlTest fixture for a current context and for start
 * values such as a view distance of 4.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "AppGlTest.h"
#include "Callbacks.h"
#include "Texture.h"

namespace {

// One drag and the state expected after it. Horizontal travel goes to spinAngleY and vertical
// travel to spinAngleX: moving to (130, 80) is +30 and -20, so the angles become 30 and -20. With
// the right button, y from 100 to 110 gives 4 - 0.2 * 10 = 2. Without a button even the stored
// cursor stays at (100, 100).
struct CursorCase {
    const char* label;
    bool left;
    bool right;
    double toX, toY;  // from (100, 100)
    float spinAngleX, spinAngleY, viewDistance;
    double cursorX, cursorY;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const CursorCase& c, std::ostream* os) {
    *os << c.label;
}

// One degree per screen unit; 0.2 units of distance per unit of vertical travel, downwards
// bringing the spheres nearer; with both buttons the turn takes the movement.
const CursorCase cursorCases[] = {
    {"NoButton", false, false, 130, 80, 0, 0, 4, 100, 100},
    {"LeftTurns", true, false, 130, 80, -20, 30, 4, 130, 80},
    {"RightMovesNearer", false, true, 130, 110, 0, 0, 2, 100, 110},
    {"RightMovesFarther", false, true, 90, 75, 0, 0, 9, 100, 75},
    {"RightPastTheEyeIsNotClamped", false, true, 100, 130, 0, 0, -2, 100, 130},
    {"BothOnlyTurn", true, true, 130, 80, -20, 30, 4, 130, 80},
};

// The array has room for two values because the query may write a front and a back mode; the front
// one is returned.
GLint polygonMode() {
    GLint mode[2] = {-1, -1};
    glGetIntegerv(GL_POLYGON_MODE, mode);
    return mode[0];
}

}  // namespace

class CursorTest : public AppGlTest, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(CursorTest, DragChangesAnglesOrDistance) {
    const CursorCase& c = GetParam();
    app.leftButtonHeld = c.left;
    app.rightButtonHeld = c.right;
    app.cursorX = 100;
    app.cursorY = 100;
    onCursorPos(app.window, c.toX, c.toY);
    EXPECT_FLOAT_EQ(app.spinAngleX, c.spinAngleX);
    EXPECT_FLOAT_EQ(app.spinAngleY, c.spinAngleY);
    EXPECT_FLOAT_EQ(app.viewDistance, c.viewDistance);
    // The stored position is compared exactly, since it is either copied from the arguments or
    // left alone, while the angles and distance are computed.
    EXPECT_EQ(app.cursorX, c.cursorX);
    EXPECT_EQ(app.cursorY, c.cursorY);
}

// The labels become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Moves, CursorTest, ::testing::ValuesIn(cursorCases),
                         [](const auto& info) { return std::string(info.param.label); });

class InputTest : public AppGlTest {};

// The x moves are +5 and -3, which add up to 2. Measuring both from the first position would give
// 5 + 2 = 7 instead.
TEST_F(InputTest, ConsecutiveMovesMeasureFromThePreviousOne) {
    app.leftButtonHeld = true;
    app.cursorX = 10;
    app.cursorY = 10;
    onCursorPos(app.window, 15, 10);
    onCursorPos(app.window, 12, 14);
    EXPECT_FLOAT_EQ(app.spinAngleY, 2.0f);
    EXPECT_FLOAT_EQ(app.spinAngleX, 4.0f);
}

TEST_F(InputTest, ButtonsTrackHeldStateAndTakeTheCursorPosition) {
    double x = 0;
    double y = 0;
    glfwGetCursorPos(app.window, &x, &y);
    // Stored values far from the real cursor show that the press overwrites them. Otherwise the
    // first drag after a press would jump by the distance moved while no button was held.
    app.cursorX = x + 1000;
    app.cursorY = y + 1000;

    onMouseButton(app.window, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    EXPECT_TRUE(app.leftButtonHeld);
    EXPECT_FALSE(app.rightButtonHeld);
    EXPECT_EQ(app.cursorX, x);
    EXPECT_EQ(app.cursorY, y);
    // A modifier key makes no difference to the held state, and the middle button's release below
    // must not clear either flag.
    onMouseButton(app.window, GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, GLFW_MOD_SHIFT);
    EXPECT_TRUE(app.rightButtonHeld);
    onMouseButton(app.window, GLFW_MOUSE_BUTTON_MIDDLE, GLFW_RELEASE, 0);
    EXPECT_TRUE(app.leftButtonHeld);
    EXPECT_TRUE(app.rightButtonHeld);
    onMouseButton(app.window, GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
    EXPECT_FALSE(app.leftButtonHeld);
    EXPECT_TRUE(app.rightButtonHeld);
    onMouseButton(app.window, GLFW_MOUSE_BUTTON_RIGHT, GLFW_RELEASE, 0);
    EXPECT_FALSE(app.rightButtonHeld);
    // A press alone turns nothing.
    EXPECT_EQ(app.spinAngleX, 0.0f);
    EXPECT_EQ(app.spinAngleY, 0.0f);
    EXPECT_EQ(app.viewDistance, 4.0f);
}

// Starting from mode 0, three presses pass through 1 and 2 back to 0; the fourth row proves that
// the cycle goes on after wrapping. Depth test and culling are on only in fill mode.
TEST_F(InputTest, KeyDCyclesFillLinePointWithDepthAndCulling) {
    const struct {
        int mode;
        GLint polygon;
        bool depthAndCull;
    } expected[] = {
        {1, GL_LINE, false}, {2, GL_POINT, false}, {0, GL_FILL, true}, {1, GL_LINE, false}};
    for (const auto& e : expected) {
        onKey(app.window, GLFW_KEY_D, 0, GLFW_PRESS, 0);
        // Auto-repeat and release must not cycle again.
        onKey(app.window, GLFW_KEY_D, 0, GLFW_REPEAT, 0);
        onKey(app.window, GLFW_KEY_D, 0, GLFW_RELEASE, 0);
        SCOPED_TRACE("mode " + std::to_string(e.mode));
        EXPECT_EQ(app.renderMode, e.mode);
        EXPECT_EQ(polygonMode(), e.polygon);
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), e.depthAndCull ? GL_TRUE : GL_FALSE);
        EXPECT_EQ(glIsEnabled(GL_CULL_FACE), e.depthAndCull ? GL_TRUE : GL_FALSE);
    }
    // Another key must leave the mode at 1, where the last row put it.
    onKey(app.window, GLFW_KEY_A, 0, GLFW_PRESS, 0);
    EXPECT_EQ(app.renderMode, 1);
}

TEST_F(InputTest, SpaceTurnsBothMeshesAndUploadsThem) {
    setUpScene();
    const float flatNormal = sphereFlat.getVertexRecords()[4];
    const float smoothNormal = sphereSmooth.getVertexRecords()[4];
    const GLuint vboSmooth = app.vboSmooth;

    onKey(app.window, GLFW_KEY_SPACE, 0, GLFW_PRESS, 0);
    EXPECT_EQ(sphereFlat.getVertexRecords()[4], -flatNormal);
    EXPECT_EQ(sphereSmooth.getVertexRecords()[4], -smoothNormal);
    // The buffer keeps its name, so the turned vertices went into the existing object and a vertex
    // array that refers to it stays valid.
    EXPECT_EQ(app.vboSmooth, vboSmooth);
    float uploaded = 0.0f;
    glBindBuffer(GL_COPY_READ_BUFFER, app.vboSmooth);
    glGetBufferSubData(GL_COPY_READ_BUFFER, 4 * sizeof(float), sizeof(float), &uploaded);
    EXPECT_EQ(uploaded, -smoothNormal);

    // The second press also restores the global meshes for later tests: TearDown only undoes turns
    // made through turnSpheresInsideOut, not those made by the key. The read after it still uses
    // the copy-read binding from above.
    onKey(app.window, GLFW_KEY_SPACE, 0, GLFW_PRESS, 0);
    glGetBufferSubData(GL_COPY_READ_BUFFER, 4 * sizeof(float), sizeof(float), &uploaded);
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    EXPECT_EQ(uploaded, smoothNormal);
    EXPECT_EQ(sphereFlat.getVertexRecords()[4], flatNormal);
}

TEST_F(InputTest, EscapeReleasesTheSceneObjectsAndAsksToClose) {
    setUpScene();
    app.earthTexture = createTexture(SPHERES_SOURCE_DIR "/data/earth2048.bmp");
    ASSERT_NE(app.earthTexture, 0u);
    // The names are copied first because the handler zeroes the fields in app, and the deleted
    // objects could not be queried afterwards.
    const GLuint buffers[] = {app.vboFlat, app.iboFlat, app.vboSmooth, app.iboSmooth};
    const GLuint arrays[] = {app.vaoFlat, app.vaoSmooth};
    const GLuint texture = app.earthTexture;

    onKey(app.window, GLFW_KEY_ESCAPE, 0, GLFW_PRESS, 0);
    EXPECT_TRUE(glfwWindowShouldClose(app.window));
    // The window is shared by the tests of the suite, so the close request is taken back.
    glfwSetWindowShouldClose(app.window, GLFW_FALSE);

    for (GLuint b : buffers) {
        EXPECT_FALSE(glIsBuffer(b)) << b;
    }
    for (GLuint a : arrays) {
        EXPECT_FALSE(glIsVertexArray(a)) << a;
    }
    EXPECT_FALSE(glIsTexture(texture));
    const GLuint names[] = {app.vboFlat, app.iboFlat,   app.vboSmooth,   app.iboSmooth,
                            app.vaoFlat, app.vaoSmooth, app.earthTexture};
    for (GLuint n : names) {
        EXPECT_EQ(n, 0u);
    }
}

// The expected text also shows that the error's number is left out of its line, and the viewport
// must follow the real framebuffer size, not 7 x 9.
TEST_F(InputTest, ResizeAndErrorLines) {
    testing::internal::CaptureStdout();
    // The sizes passed in are ignored: the line shows what GLFW reports now.
    onFramebufferSize(app.window, 7, 9);
    onGlfwError(65544, "X11: something failed");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Framebuffer resized: 1500x500 (Window: 1500x500)\n"
              "[ERROR]: X11: something failed\n");
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 1500);
    EXPECT_EQ(viewport[3], 500);
}
