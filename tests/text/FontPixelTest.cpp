#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <spheres/font/FontFile.h>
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

// A font of one's own: glyphs of 3 x 3 texels on an atlas 7 texels wide, whose rows are no
// multiple of 4 bytes; 'B' is kerned after 'A'.
const char* const ownFont =
    "info face=\"Own\" size=3\n"
    "common lineHeight=4 base=3 scaleW=7 scaleH=3\n"
    "page id=0 file=\"own.bmp\"\n"
    "page id=1 file=\"colours.bmp\"\n"
    "char id=65 x=0 y=0 width=3 height=3 xoffset=0 yoffset=0 xadvance=4 page=0\n"
    "char id=66 x=4 y=0 width=3 height=3 xoffset=0 yoffset=0 xadvance=4 page=0\n"
    "char id=67 x=0 y=0 width=2 height=1 xoffset=1 yoffset=1 xadvance=3 page=1\n"
    "kerning first=65 second=66 amount=-2\n";
const std::uint8_t ownAtlas[7 * 3] = {
    255, 0,   255, 0, 0,   255, 0,    //
    0,   255, 0,   0, 255, 255, 255,  //
    255, 0,   255, 0, 0,   255, 0,
};

TEST_F(FontPixelTest, OwnFontDrawsFromItsTablesAndAtlas) {
    const float green[3] = {0, 1, 0};
    const spheres::FontFile own = spheres::parseFont(ownFont);
    ASSERT_TRUE(own.ok()) << own.errorMessage;
    ASSERT_TRUE(font.initialize(own.tables, {FontAtlas{7, 3, 1, ownAtlas}}));
    EXPECT_EQ(font.getLineHeight(), 4);
    font.setTextColor(0, 1, 0, 1);
    EXPECT_EQ(font.drawString(20, 30, "ABBA"), 4 - 2 + 4 + 4 + 4);
    EXPECT_EQ(font.measureString("ABBA"), 14);

    Picture expected(width, height);
    pasteText(expected, font.getTables(), 20, 30, "ABBA", green, ownAtlas, 7);
    Picture actual = readFramebuffer(width, height);
    const int ink = std::count(expected.rgb.begin(), expected.rgb.end(), 255);
    EXPECT_EQ(ink, 4 * 5);  // 5 of the 9 texels of A and of B are ink
    for (int y = 25; y < 40; ++y) {
        for (int x = 15; x < 45; ++x) {
            EXPECT_EQ(actual.at(x, y)[1], expected.at(x, y)[1]) << x << ", " << y;
        }
    }
}

// A second page in RGBA: its texels keep their own colours, times the text colour.
TEST_F(FontPixelTest, RgbaPageDrawsItsColours) {
    std::uint8_t colours[7 * 3 * 4] = {255, 0, 0, 255, 0, 0, 255, 255};  // red, blue, ...
    const spheres::FontFile own = spheres::parseFont(ownFont);
    ASSERT_TRUE(
        font.initialize(own.tables, {FontAtlas{7, 3, 1, ownAtlas}, FontAtlas{7, 3, 4, colours}}));
    ASSERT_EQ(font.getPageTextures().size(), 2u);
    font.setTextColor(1, 1, 0.5f, 1);
    // C's quad is the row y = 31 (base 3, yoffset 1, height 1) from x = 51 to 53.
    font.drawString(50, 30, "C");
    Picture actual = readFramebuffer(width, height);
    const std::uint8_t* red = actual.at(51, 31);
    const std::uint8_t* blue = actual.at(52, 31);
    EXPECT_EQ((std::vector<int>{red[0], red[1], red[2]}), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ((std::vector<int>{blue[0], blue[1], blue[2]}), (std::vector<int>{0, 0, 128}));
    EXPECT_EQ(actual.at(50, 31)[0], 0);
    EXPECT_EQ(actual.at(53, 31)[2], 0);
    EXPECT_EQ(actual.at(51, 32)[0], 0);
}

TEST_F(FontPixelTest, PagesThatCannotBeTheAtlasChangeNothingAndSayWhy) {
    const spheres::FontFile own = spheres::parseFont(ownFont);
    const std::uint8_t narrow[6 * 3] = {};
    const std::uint8_t wide[8 * 3] = {};
    struct Case {
        std::vector<FontAtlas> pages;
        const char* reason;
    };
    const Case cases[] = {
        {{}, "no atlas page"},
        {{FontAtlas{7, 3, 1, nullptr}}, "atlas page 0 has no pixels"},
        {{FontAtlas{8, 3, 1, wide}},
         "atlas page 0 is 8 x 3 texels, not the font's scaleW x scaleH, 7 x 3"},
        {{FontAtlas{0, 3, 1, ownAtlas}}, "is 0 x 3 texels: it has none"},
        {{FontAtlas{7, -3, 1, ownAtlas}}, "is 7 x -3 texels: it has none"},
        // One texel short: read as the font's width, each row would start a texel off.
        {{FontAtlas{6, 3, 1, narrow}}, "is 6 x 3 texels"},
        {{FontAtlas{7, 3, 1, ownAtlas}, FontAtlas{7, 1, 3, ownAtlas}},
         "atlas page 1 has 3 channels"},
    };
    const GLuint atlas = font.getPageTextures().at(0);
    for (const Case& c : cases) {
        EXPECT_FALSE(font.initialize(own.tables, c.pages)) << c.reason;
        EXPECT_NE(font.getErrorMessage().find(c.reason), std::string::npos)
            << '"' << font.getErrorMessage() << "\" lacks \"" << c.reason << '"';
        EXPECT_EQ(font.getPageTextures(), std::vector<std::uint32_t>{atlas});
        EXPECT_EQ(font.getLineHeight(), 20);
    }
    // A font without a size of its own has no page it could match.
    spheres::FontTables sizeless = own.tables;
    sizeless.scaleW = 0;
    EXPECT_FALSE(font.initialize(sizeless, {FontAtlas{0, 3, 1, ownAtlas}}));
    EXPECT_NE(font.getErrorMessage().find("0 x 3 texels: it has none"), std::string::npos)
        << font.getErrorMessage();
    // The ES shader reads one coverage channel, so an RGBA page is refused there (before any
    // GL call, so this desktop context serves).
    const std::uint8_t rgba[7 * 3 * 4] = {};
    FontRenderer es(GlApi::es);
    EXPECT_FALSE(es.initialize(own.tables, {FontAtlas{7, 3, 4, rgba}}));
    EXPECT_NE(es.getErrorMessage().find("4 channels"), std::string::npos);
    EXPECT_TRUE(es.getPageTextures().empty());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    ASSERT_TRUE(font.initialize(own.tables, {FontAtlas{7, 3, 1, ownAtlas}}));
    EXPECT_EQ(font.getErrorMessage(), "");
}

// An atlas the context cannot hold would leave GL_INVALID_VALUE and invisible text.
TEST_F(FontPixelTest, AtlasLargerThanTheContextTakesIsRefused) {
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    ASSERT_LT(largest, 32767);
    FontTables tables;
    tables.readDescriptor(
        ("common lineHeight=4 base=3 scaleW=" + std::to_string(largest + 1) + " scaleH=1\n")
            .c_str());
    const std::vector<std::uint8_t> wide(static_cast<std::size_t>(largest) + 1);
    EXPECT_FALSE(font.initialize(tables, {FontAtlas{largest + 1, 1, 1, wide.data()}}));
    EXPECT_NE(font.getErrorMessage().find("larger than this context's largest texture, " +
                                          std::to_string(largest)),
              std::string::npos)
        << font.getErrorMessage();
    EXPECT_EQ(font.getLineHeight(), 20);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Every pixel of the region the text lies in, and the ink the atlas gives.
void expectSameText(Picture& expected, Picture& actual, int ink) {
    EXPECT_EQ(std::count(expected.rgb.begin(), expected.rgb.end(), 255), ink);
    for (int y = 25; y < 40; ++y) {
        for (int x = 15; x < 50; ++x) {
            EXPECT_EQ(actual.at(x, y)[1], expected.at(x, y)[1]) << x << ", " << y;
        }
    }
}

// Glyph ids past 16 bits, drawn from UTF-8: each code point its own record, the pixels those
// of the atlas; an invalid byte draws the font's U+FFFD where it has one.
TEST_F(FontPixelTest, Utf8DrawsCodePointsBeyondSixteenBits) {
    const char* const wideFont =
        "common lineHeight=4 base=3 scaleW=7 scaleH=3\n"
        "char id=40000 x=0 y=0 width=3 height=3 xoffset=0 yoffset=0 xadvance=4 page=0\n"
        "char id=128512 x=4 y=0 width=3 height=3 xoffset=0 yoffset=0 xadvance=5 page=0\n"
        "char id=65533 x=4 y=0 width=3 height=3 xoffset=1 yoffset=0 xadvance=6 page=0\n"
        "kerning first=40000 second=128512 amount=-1\n";
    const spheres::FontFile own = spheres::parseFont(wideFont);
    ASSERT_TRUE(font.initialize(own.tables, {FontAtlas{7, 3, 1, ownAtlas}}));
    font.setTextEncoding(TextEncoding::utf8);
    font.setTextColor(0, 1, 0, 1);
    // U+9C40 (40000), U+1F600 (128512), a stray continuation byte, U+9C40 again.
    const char* const text = "\xE9\xB1\x80\xF0\x9F\x98\x80\x80\xE9\xB1\x80";
    const std::size_t sizeBefore = font.getTables().glyphs.size();
    EXPECT_EQ(font.measureString(text), 4 - 1 + 5 + 6 + 4);
    EXPECT_EQ(font.drawString(20, 30, text), 18);
    EXPECT_EQ(font.getTables().glyphs.size(), sizeBefore);
    EXPECT_TRUE(font.getTables().kerningPairs.size() == 1u);

    const float green[3] = {0, 1, 0};
    Picture expected(width, height);
    pasteCharacters(expected, font.getTables(), 20, 30, {40000, 128512, 65533, 40000}, green,
                    ownAtlas, 7);
    Picture actual = readFramebuffer(width, height);
    expectSameText(expected, actual, 4 * 5);

    // Without a U+FFFD the stray byte draws and advances nothing.
    spheres::FontFile bare = own;
    bare.tables.glyphs.erase(replacementCharacter);
    ASSERT_TRUE(font.initialize(bare.tables, {FontAtlas{7, 3, 1, ownAtlas}}));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    EXPECT_EQ(font.drawString(20, 30, text), 4 - 1 + 5 + 4);
    Picture withoutReplacement(width, height);
    pasteCharacters(withoutReplacement, font.getTables(), 20, 30, {40000, 128512, 40000}, green,
                    ownAtlas, 7);
    Picture drawn = readFramebuffer(width, height);
    expectSameText(withoutReplacement, drawn, 3 * 5);
}

// The compiled-in font comes back with initialize(), through the same steps.
TEST_F(FontPixelTest, InitializeReturnsToTheCompiledInFont) {
    const spheres::FontFile own = spheres::parseFont(ownFont);
    ASSERT_TRUE(font.initialize(own.tables, {FontAtlas{7, 3, 1, ownAtlas}}));
    ASSERT_TRUE(font.initialize());
    const float white[3] = {1, 1, 1};
    font.setTextColor(1, 1, 1, 1);
    font.drawString(1, 485, "ABBA 0.0 FPS");
    Picture expected(width, height);
    pasteText(expected, font.getTables(), 1, 485, "ABBA 0.0 FPS", white);
    Picture actual = readFramebuffer(width, height);
    expectSamePicture(expected, actual);
}

// A batch draws later and in fewer passes, but the same pixels as the strings one by one:
// lines that share a colour, a colour change, a second view-projection, and overlapping
// strings of two colours, where the order of the blending shows.
TEST_F(FontPixelTest, ABatchGivesThePixelsOfTheStringsDrawnOneByOne) {
    const Mat4 window = orthoMatrix(0, float(width), 0, float(height), -1, 1);
    // Twice the size, from the window's centre.
    const Mat4 zoomed = orthoMatrix(-float(width) / 4, float(width) / 4, -float(height) / 4,
                                    float(height) / 4, -1, 1);
    struct Line {
        const Mat4* viewProjection;
        float color[4];
        float x;
        float y;
        const char* text;
    };
    const Line lines[] = {
        {&window, {1, 1, 1, 1}, 1, 485, "Sphere Radius: 1.000"},
        {&window, {1, 1, 1, 1}, 1, 465, "Sector Count: 36"},
        {&window, {1, 1, 0, 1}, 1429, 485, "0.0 FPS"},
        {&window, {1, 1, 1, 1}, 1, 445, "Stack Count: 18"},
        {&zoomed, {1, 1, 1, 1}, -60, -5, "zoomed"},
        {&window, {0, 1, 1, 0.5f}, 300.4f, 200.6f, "overlap WWW"},
        {&window, {1, 0, 0, 0.5f}, 304, 203, "overlap MMM"},
    };
    auto drawAll = [&]() {
        for (const Line& line : lines) {
            font.setViewProjection(*line.viewProjection);
            font.setTextColor(line.color[0], line.color[1], line.color[2], line.color[3]);
            font.drawString(line.x, line.y, line.text);
        }
    };
    drawAll();
    Picture oneByOne = readFramebuffer(width, height);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    font.beginBatch();
    drawAll();
    font.endBatch();
    Picture batched = readFramebuffer(width, height);
    expectSamePicture(oneByOne, batched);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(FontPixelTest, ABatchDrawsNothingBeforeItsEndOrAChange) {
    auto inked = [&]() {
        const Picture picture = readFramebuffer(width, height);
        return std::count_if(picture.rgb.begin(), picture.rgb.end(),
                             [](std::uint8_t value) { return value != 0; });
    };
    font.setTextColor(1, 1, 1, 1);
    font.beginBatch();
    font.drawString(1, 485, "Sphere Radius: 1.000");
    font.drawString(1, 465, "Sector Count: 36");
    EXPECT_EQ(inked(), 0);
    // Another colour draws what was kept; the new string is kept in its turn.
    font.setTextColor(1, 1, 0, 1);
    font.drawString(1429, 485, "0.0 FPS");
    const auto twoLines = inked();
    EXPECT_GT(twoLines, 0);
    font.endBatch();
    EXPECT_GT(inked(), twoLines);
    // After the end, strings draw at once again.
    glClear(GL_COLOR_BUFFER_BIT);
    font.drawString(1, 445, "Stack Count: 18");
    EXPECT_GT(inked(), 0);
}

}  // namespace
