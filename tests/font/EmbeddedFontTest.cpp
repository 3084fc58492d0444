/*
 * Checks the embedded font data: the descriptor text, the tables parsed from it and the atlas
 * bytes must agree with one another. The fixture parses the descriptor and computes texture
 * coordinates, and its tests then walk tables.glyphs and look up the matching pixels in
 * embeddedFontAtlas. The layout test reads the raw text instead, line by line. The last test draws
 * a line with drawLine, compares its ink with that of the glyphs, and writes PNG previews; its
 * count relies on what the earlier tests establish, that ink is 255 and glyphs stay in their
 * cells.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <spheres/font/EmbeddedFont.h>
#include <spheres/font/FontDescriptor.h>
#include "CpuText.h"

using namespace spheres;

namespace {

// 95 ASCII codes and 96 upper Latin-1 codes, without the control codes 127 to 159. The ascending
// order matters: it is compared with the iteration order of tables.glyphs and with the order of
// the char lines.
std::vector<int> expectedIds() {
    std::vector<int> ids;
    for (int id = 32; id <= 126; ++id) {
        ids.push_back(id);
    }
    for (int id = 160; id <= 255; ++id) {
        ids.push_back(id);
    }
    return ids;
}

// A text with n newlines gives n + 1 entries. Blank lines keep their place, so the indexes used
// below are true line positions.
std::vector<std::string> descriptorLines() {
    std::vector<std::string> lines;
    std::string text = embeddedFontDescriptor;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    lines.push_back(text.substr(start));  // after the final newline: empty
    return lines;
}

class EmbeddedFont : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the parse runs again and no test sees
    // another's changes.
    FontTables tables = parsedEmbeddedFont();
};

// The descriptor and the atlas are generated together; a header that named another size would
// stretch every glyph.
TEST_F(EmbeddedFont, HeaderDescribesTheAtlasBesideIt) {
    EXPECT_EQ(tables.scaleW, embeddedFontAtlasWidth);
    EXPECT_EQ(tables.scaleH, embeddedFontAtlasHeight);
    // sizeof gives the size of the whole array, at one byte per pixel: 256 x 80 makes 20480.
    EXPECT_EQ(sizeof(embeddedFontAtlas),
              static_cast<std::size_t>(embeddedFontAtlasWidth * embeddedFontAtlasHeight));
    EXPECT_GT(tables.base, 0);
    EXPECT_LT(tables.base, tables.lineHeight);
}

TEST_F(EmbeddedFont, HasExactlyTheLatin1PrintableGlyphsAndNoKerning) {
    std::vector<int> ids;
    for (const auto& entry : tables.glyphs) {
        ids.push_back(entry.first);
    }
    EXPECT_EQ(ids, expectedIds());
    EXPECT_EQ(tables.glyphs.size(), 191u);
    EXPECT_TRUE(tables.kerningPairs.empty());
}

TEST(EmbeddedFontText, KeepsTheDescriptorLayout) {
    const std::vector<std::string> lines = descriptorLines();
    ASSERT_EQ(lines.size(), 199u);  // 198 lines and the empty rest after the final newline
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1],
              "info face=\"Courier New\" size=20 bold=0 italic=0 charset=\"\" unicode=1 "
              "stretchH=100 smooth=0 aa=1 padding=0,0,0,0 spacing=1,1 outline=0");
    EXPECT_EQ(lines[2],
              "common lineHeight=20 base=15 scaleW=256 scaleH=80 pages=1 packed=0 alphaChnl=1 "
              "redChnl=0 greenChnl=0 blueChnl=0");
    EXPECT_EQ(lines[3], "page id=0 data=\"bitmapCourier20\"");
    EXPECT_EQ(lines[4], "");
    // The stray quote is part of the expected text; the number reader stops at it and still gets
    // 191.
    EXPECT_EQ(lines[5], "chars count=191\"");
    EXPECT_EQ(lines[101], "");
    EXPECT_EQ(lines[198], "");
    const std::vector<int> ids = expectedIds();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // The blank line at index 101 splits the char lines: i = 94 is at index 100 and i = 95 at
        // index 102.
        const std::string& line = lines[i < 95 ? 6 + i : 7 + i];
        const std::string prefix = "char id=" + std::to_string(ids[i]) + " x=";
        // rfind limited to position 0 is a starts-with test. The " x=" in the prefix closes the
        // number, so a longer id with the same first digits does not match.
        EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
        EXPECT_NE(line.find(" y="), std::string::npos) << line;
        const std::size_t tail = line.size() - std::strlen(" xadvance=10 page=0 chnl=15");
        EXPECT_EQ(line.substr(tail), " xadvance=10 page=0 chnl=15") << line;
    }
}

TEST_F(EmbeddedFont, EveryGlyphFitsItsCellAndTheAtlas) {
    for (const auto& entry : tables.glyphs) {
        const Glyph& g = entry.second;
        SCOPED_TRACE("glyph " + std::to_string(entry.first));
        EXPECT_EQ(g.xadvance, 10);
        EXPECT_EQ(g.page, 0);
        EXPECT_GE(g.width, 1);
        EXPECT_GE(g.height, 1);
        EXPECT_GE(g.x, 0);
        EXPECT_GE(g.y, 0);
        // x + width is the first column past the glyph, so it may equal the atlas width.
        EXPECT_LE(g.x + g.width, embeddedFontAtlasWidth);
        EXPECT_LE(g.y + g.height, embeddedFontAtlasHeight);
        // Inside the 10 x 20 cell: nothing is clipped and neighbours never overlap.
        EXPECT_GE(g.xoffset, 0);
        EXPECT_LE(g.xoffset + g.width, g.xadvance);
        EXPECT_GE(g.yoffset, 0);
        EXPECT_LE(g.yoffset + g.height, tables.lineHeight);
    }
}

TEST_F(EmbeddedFont, RectanglesKeepOnePixelApart) {
    for (auto a = tables.glyphs.begin(); a != tables.glyphs.end(); ++a) {
        // Starting after a visits each pair once and never compares a glyph with itself. A gap on
        // one axis is enough: a glyph at x = 10 with width 8 covers columns 10 to 17, and its
        // right neighbour may start at 19, leaving column 18 free.
        for (auto b = std::next(a); b != tables.glyphs.end(); ++b) {
            const Glyph& p = a->second;
            const Glyph& q = b->second;
            const bool apart = p.x + p.width + 1 <= q.x || q.x + q.width + 1 <= p.x ||
                               p.y + p.height + 1 <= q.y || q.y + q.height + 1 <= p.y;
            EXPECT_TRUE(apart) << "glyphs " << a->first << " and " << b->first;
        }
    }
}

TEST_F(EmbeddedFont, InkLiesOnlyInsideGlyphRectangles) {
    std::vector<bool> covered(embeddedFontAtlasWidth * embeddedFontAtlasHeight, false);
    for (const auto& entry : tables.glyphs) {
        const Glyph& g = entry.second;
        for (int y = g.y; y < g.y + g.height; ++y) {
            for (int x = g.x; x < g.x + g.width; ++x) {
                covered[static_cast<std::size_t>(y * embeddedFontAtlasWidth + x)] = true;
            }
        }
    }
    // The mask must be complete before this scan, since a byte may belong to a glyph late in the
    // map. ASSERT stops at the first bad byte instead of reporting thousands.
    for (int i = 0; i < embeddedFontAtlasWidth * embeddedFontAtlasHeight; ++i) {
        const unsigned char value = embeddedFontAtlas[i];
        ASSERT_TRUE(value == 0 || value == 255) << "byte " << i << " is " << int(value);
        ASSERT_TRUE(value == 0 || covered[static_cast<std::size_t>(i)]) << "stray ink at " << i;
    }
}

TEST_F(EmbeddedFont, SpacesAreBlankAndEveryOtherGlyphHasInkInEachEdgeRowAndColumn) {
    for (const auto& entry : tables.glyphs) {
        const Glyph& g = entry.second;
        auto ink = [&g](int column, int row) {
            return embeddedFontAtlas[(g.y + row) * embeddedFontAtlasWidth + g.x + column] != 0;
        };
        bool any = false;
        bool top = false, bottom = false, left = false, right = false;
        for (int row = 0; row < g.height; ++row) {
            for (int column = 0; column < g.width; ++column) {
                if (ink(column, row)) {
                    any = true;
                    top = top || row == 0;
                    bottom = bottom || row == g.height - 1;
                    left = left || column == 0;
                    right = right || column == g.width - 1;
                }
            }
        }
        SCOPED_TRACE("glyph " + std::to_string(entry.first));
        // 32 is the space and 160 the no-break space; both have a rectangle of at least one pixel,
        // but no ink in it.
        if (entry.first == 32 || entry.first == 160) {
            EXPECT_FALSE(any);
        } else {
            // Rectangles are trimmed to the ink box.
            EXPECT_TRUE(top && bottom && left && right);
        }
    }
}

TEST_F(EmbeddedFont, CapitalATexCoordsAfterThePass) {
    const Glyph& a = tables.glyphs.at(65);
    EXPECT_EQ(a.x, 196);
    EXPECT_EQ(a.y, 16);
    EXPECT_EQ(a.width, 8);
    EXPECT_EQ(a.height, 13);
    // Right and bottom are exclusive edges: 196 + 8 = 204 and 16 + 13 = 29. The top is 16 / 80 =
    // 0.2. These figures pin the present packing, so an atlas packed differently needs new ones.
    EXPECT_FLOAT_EQ(a.texLeft, 196.0f / 256);
    EXPECT_FLOAT_EQ(a.texTop, 0.2f);
    EXPECT_FLOAT_EQ(a.texRight, 204.0f / 256);
    EXPECT_FLOAT_EQ(a.texBottom, 29.0f / 80);
}

// The descender of y reaches below the baseline and the ring of A-ring stays whole above it.
TEST_F(EmbeddedFont, VerticalPlacementAroundTheBaseline) {
    const Glyph& y = tables.glyphs.at('y');
    // With base 15 this makes yoffset 7 and the height 12, so the glyph fills rows 7 to 18 of the
    // 20-row line.
    EXPECT_EQ(tables.base - y.yoffset, 8);             // rows above the baseline
    EXPECT_EQ(y.yoffset + y.height - tables.base, 4);  // rows below it
    const Glyph& aRing = tables.glyphs.at(197);
    // Rows 0 to 14: the glyph starts at the very top of the line and ends on the baseline.
    EXPECT_EQ(aRing.yoffset, 0);
    EXPECT_EQ(aRing.height, 15);
    const Glyph& a = tables.glyphs.at('A');
    EXPECT_EQ(a.yoffset + a.height, tables.base);  // capitals stand on the baseline
}

// Enlarges by whole pixels: with zoom 3, output columns 0 to 2 divide down to source column 0.
// ASSERT needs a void function and returns from this helper alone, so a failed write fails the
// test but the caller goes on.
void writePng(const std::filesystem::path& path, const CoverageImage& image, int zoom) {
    std::vector<std::uint8_t> scaled(
        static_cast<std::size_t>(image.width * zoom * image.height * zoom));
    for (int y = 0; y < image.height * zoom; ++y) {
        for (int x = 0; x < image.width * zoom; ++x) {
            // Dark ink on white reads like print.
            scaled[static_cast<std::size_t>(y * image.width * zoom + x)] =
                static_cast<std::uint8_t>(255 - image.at(x / zoom, y / zoom));
        }
    }
    ASSERT_NE(stbi_write_png(path.string().c_str(), image.width * zoom, image.height * zoom, 1,
                             scaled.data(), image.width * zoom),
              0);
}

// Writes the atlas and sample lines for a person to look at (under the build folder), and
// checks that a drawn line carries all the ink of its glyphs.
TEST_F(EmbeddedFont, DrawsALineOnTheCpu) {
    const std::string sample = "The quick brown fox jumps over the lazy dog. 0.0 FPS";
    // These are Latin-1 bytes, not UTF-8: drawLine takes each byte as a glyph id, so \xC5 draws
    // glyph 197.
    const std::string latin1 =
        "Radius: 1.00  \xC5ngstr\xF6m \xE6\xF8\xE5 \xC0\xC9\xCE\xD5\xDC \xDF \xA9\xB0\xB1\xBD "
        "\xFF\xFE";
    const CoverageImage line = drawLine(tables, sample);
    EXPECT_EQ(line.width, 10 * static_cast<int>(sample.size()));
    long inkInLine = std::count(line.pixels.begin(), line.pixels.end(), 255);
    long inkInGlyphs = 0;
    for (unsigned char c : sample) {
        const Glyph& g = tables.glyphs.at(c);
        for (int row = 0; row < g.height; ++row) {
            const unsigned char* start =
                embeddedFontAtlas + (g.y + row) * embeddedFontAtlasWidth + g.x;
            inkInGlyphs += std::count(start, start + g.width, 255);
        }
    }
    // Equality needs glyphs that stay inside their cells. drawLine copies blank atlas pixels too,
    // so an overlapping neighbour would erase ink, and ink outside the image is dropped.
    EXPECT_EQ(inkInLine, inkInGlyphs);

    const std::filesystem::path folder = std::filesystem::path(SPHERES_BINARY_DIR) / "font-preview";
    // Has to come before the writes, since writing a PNG does not create folders. A folder that
    // already exists is no error.
    std::filesystem::create_directories(folder);
    CoverageImage atlas;
    atlas.width = embeddedFontAtlasWidth;
    atlas.height = embeddedFontAtlasHeight;
    atlas.pixels.assign(embeddedFontAtlas,
                        embeddedFontAtlas + embeddedFontAtlasWidth * embeddedFontAtlasHeight);
    writePng(folder / "atlas.png", atlas, 3);
    writePng(folder / "line.png", line, 2);
    writePng(folder / "latin1.png", drawLine(tables, latin1), 2);
}

}  // namespace
