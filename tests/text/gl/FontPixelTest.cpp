#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "EmbeddedFont.h"
#include "FontRenderer.h"
#include "GlTestContext.h"
#include "Mat4.h"

namespace {

// An RGB picture of the framebuffer, bottom row first as GL reads it.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    uint8_t* at(int x, int y) { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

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
        expected.width = width;
        expected.height = height;
        expected.rgb.assign(static_cast<size_t>(width) * height * 3, 0);
    }

    Picture readFramebuffer() {
        Picture picture;
        picture.width = width;
        picture.height = height;
        picture.rgb.resize(static_cast<size_t>(width) * height * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, picture.rgb.data());
        return picture;
    }

    // Pastes the atlas rectangles of the text into `expected`, pen origin (x, y) in whole
    // pixels, ink tinted by the colour. Only inked texels are written: the glyph quads blend,
    // so a neighbour's blank margin does not erase ink.
    void expectText(int x, int y, const std::string& text, const float color[3]) {
        const FontTables& tables = font.getTables();
        int pen = 0;
        for (unsigned char c : text) {
            const Glyph& glyph = tables.glyphs.at(c);
            int left = x + pen + glyph.xoffset;
            int top = y + tables.base - glyph.yoffset;
            for (int row = 0; row < glyph.height; ++row) {
                for (int column = 0; column < glyph.width; ++column) {
                    uint8_t coverage = embeddedFontAtlas[(glyph.y + row) * embeddedFontAtlasWidth +
                                                         glyph.x + column];
                    if (coverage == 0) {
                        continue;
                    }
                    uint8_t* pixel = expected.at(left + column, top - 1 - row);
                    for (int channel = 0; channel < 3; ++channel) {
                        pixel[channel] = static_cast<uint8_t>(coverage * color[channel]);
                    }
                }
            }
            pen += glyph.xadvance;
        }
    }

    void compareWithExpected() {
        Picture actual = readFramebuffer();
        int mismatches = 0;
        int inked = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint8_t* want = expected.at(x, y);
                const uint8_t* got = actual.at(x, y);
                inked += want[0] + want[1] + want[2] != 0;
                if (want[0] != got[0] || want[1] != got[1] || want[2] != got[2]) {
                    if (++mismatches <= 5) {
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(got[0])
                                      << "," << int(got[1]) << "," << int(got[2]) << ", expected "
                                      << int(want[0]) << "," << int(want[1]) << "," << int(want[2]);
                    }
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_GT(inked, 100);  // the comparison is about text, not an empty frame
    }

    GlTestContext context;
    FontRenderer font;
    int width = 0;
    int height = 0;
    Picture expected;
};

TEST_F(FontPixelTest, TextIsTheAtlasGlyphsAtOneTexelPerPixel) {
    const float white[3] = {1, 1, 1};
    const std::string line = "Sphere Radius: 1.000 gjy|{}~ \xC5\xE9\xFF";
    font.setTextColor(1, 1, 1, 1);
    font.drawString(1, 485, line.c_str());
    expectText(1, 485, line, white);
    compareWithExpected();
}

TEST_F(FontPixelTest, ColourTintsTheGlyphsAndTheOriginSnapsToWholePixels) {
    const float yellow[3] = {1, 1, 0};
    const float cyan[3] = {0, 1, 1};
    font.setTextColor(1, 1, 0, 1);
    font.drawString(1429, 485, "0.0 FPS");
    font.setTextColor(0, 1, 1, 1);
    font.drawString(700.6f, 299.4f, "Index Count: 3672");
    expectText(1429, 485, "0.0 FPS", yellow);
    expectText(701, 299, "Index Count: 3672", cyan);
    compareWithExpected();
}

}  // namespace
