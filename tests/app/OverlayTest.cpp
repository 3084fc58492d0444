#include <gtest/gtest.h>

#include <memory>

#include "AppState.h"
#include "GlTestContext.h"
#include "Overlay.h"
#include "Scene.h"
#include "TextPicture.h"

using namespace spheres;

namespace {

// The overlay as the demo draws it, over a cleared frame. The global text renderer keeps its
// GL names across initialize calls, so the whole suite shares one context.
class OverlayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        context = std::make_unique<GlTestContext>(1500, 500);
        if (context->ok()) {
            app.window = context->get();
            setFixedGlState();
            fontRenderer.initialize();
        }
    }

    static void TearDownTestSuite() {
        app.window = nullptr;
        context.reset();
    }

    void SetUp() override {
        REQUIRE_GL_CONTEXT(*context);
        glfwSetWindowSize(app.window, 1500, 500);
        waitForFramebufferSize(1500, 500);
        frameRate = FrameRateCounter();  // the first second starts with the next frame
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    static void waitForFramebufferSize(int width, int height) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            int w = 0, h = 0;
            glfwPollEvents();
            glfwGetFramebufferSize(app.window, &w, &h);
            if (w == width && h == height) {
                return;
            }
            glfwWaitEventsTimeout(0.01);
        }
        FAIL() << "window did not take the size " << width << "x" << height;
    }

    // The five lines at x = 1 from the top baseline down, and "0.0 FPS" right-aligned.
    static Picture expectedOverlay(int width, int height) {
        const float white[3] = {1, 1, 1};
        const float yellow[3] = {1, 1, 0};
        const char* const lines[] = {"Sphere Radius: 1.000", "Sector Count: 36", "Stack Count: 18",
                                     "Vertex Count: 703", "Index Count: 3672"};
        Picture picture(width, height);
        int baseline = height - 15;
        for (const char* line : lines) {
            pasteText(picture, fontRenderer.getTables(), 1, baseline, line, white);
            baseline -= 20;
        }
        pasteText(picture, fontRenderer.getTables(), width - 71, height - 15, "0.0 FPS", yellow);
        return picture;
    }

    static std::unique_ptr<GlTestContext> context;
};

std::unique_ptr<GlTestContext> OverlayTest::context;

TEST_F(OverlayTest, FirstFrameShowsTheFiguresInWhiteAndZeroFpsInYellow) {
    drawOverlayText();

    // Baselines 485, 465, 445, 425, 405; the frame rate starts at x = 1429.
    Picture expected = expectedOverlay(1500, 500);
    Picture actual = readFramebuffer(1500, 500);
    expectSamePicture(expected, actual);
}

TEST_F(OverlayTest, EndsWithThePerspectiveProjectionAndTheFullViewport) {
    drawOverlayText();

    EXPECT_FLOAT_EQ(app.projectionMatrix.m[10], -1.002002f);
    EXPECT_FLOAT_EQ(app.projectionMatrix.m[11], -1.0f);
    EXPECT_FLOAT_EQ(app.projectionMatrix.m[14], -0.2002002f);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 1500);
    EXPECT_EQ(viewport[3], 500);
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(OverlayTest, TextFollowsTheTopAndRightEdgesAfterAResize) {
    glfwSetWindowSize(app.window, 1000, 300);
    waitForFramebufferSize(1000, 300);
    // The viewport and sizes are stale until the overlay reads them in the same frame.
    glViewport(0, 0, 1000, 300);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    drawOverlayText();

    EXPECT_EQ(app.windowWidth, 1000);
    EXPECT_EQ(app.windowHeight, 300);
    Picture expected = expectedOverlay(1000, 300);
    Picture actual = readFramebuffer(1000, 300);
    expectSamePicture(expected, actual);
}

}  // namespace
