#include <gtest/gtest.h>

#include <string>

#include <spheres/math/Mat4.h>
#include <spheres/text/FontRenderer.h>
#include "GlTestContext.h"
#include "TextPicture.h"

using namespace spheres;

namespace {

// Renders text the way the overlay does: a window matrix of one unit per pixel, with the
// depth test and back-face culling of the scene still on.
class FontPixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_GL_CONTEXT(context);
        glfwGetFramebufferSize(context.get(), &width, &height);
        glViewport(0, 0, width, height);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ASSERT_TRUE(font.initialize());
        font.setViewProjection(orthoMatrix(0, float(width), 0, float(height), -1, 1));
    }

    GlTestContext context;
    FontRenderer font;
    int width = 0;
    int height = 0;
};

TEST_F(FontPixelTest, TextIsTheAtlasGlyphsAtOneTexelPerPixel) {
    const float white[3] = {1, 1, 1};
    const std::string line = "Sphere Radius: 1.000 gjy|{}~ \xC5\xE9\xFF";
    font.setTextColor(1, 1, 1, 1);
    font.drawString(1, 485, line.c_str());

    Picture expected(width, height);
    pasteText(expected, font.getTables(), 1, 485, line, white);
    Picture actual = readFramebuffer(width, height);
    expectSamePicture(expected, actual);
}

TEST_F(FontPixelTest, ColourTintsTheGlyphsAndTheOriginSnapsToWholePixels) {
    const float yellow[3] = {1, 1, 0};
    const float cyan[3] = {0, 1, 1};
    font.setTextColor(1, 1, 0, 1);
    font.drawString(1429, 485, "0.0 FPS");
    font.setTextColor(0, 1, 1, 1);
    font.drawString(700.6f, 299.4f, "Index Count: 3672");

    Picture expected(width, height);
    pasteText(expected, font.getTables(), 1429, 485, "0.0 FPS", yellow);
    pasteText(expected, font.getTables(), 701, 299, "Index Count: 3672", cyan);
    Picture actual = readFramebuffer(width, height);
    expectSamePicture(expected, actual);
}

}  // namespace
