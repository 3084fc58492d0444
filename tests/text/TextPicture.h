#pragma once

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <spheres/font/EmbeddedFont.h>
#include <spheres/font/FontDescriptor.h>

// An RGB picture of the framebuffer, bottom row first as GL reads it.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    Picture(int width, int height)
        : width(width), height(height), rgb(static_cast<std::size_t>(width) * height * 3, 0) {}

    std::uint8_t* at(int x, int y) { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

inline Picture readFramebuffer(int width, int height) {
    Picture picture(width, height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, picture.rgb.data());
    return picture;
}

// Pastes the atlas rectangles of the text into the picture, pen origin (x, y) in whole pixels
// on the baseline, y up, ink tinted by the colour: what the renderer draws at one texel per
// pixel over black. Only inked texels are written: glyph quads blend, so a neighbour's blank
// margin does not erase ink.
// A one-channel atlas other than the compiled-in one may be given, and kerning is applied.
inline void pasteCharacters(Picture& picture, const spheres::FontTables& tables, int x, int y,
                            const std::vector<std::int32_t>& characters, const float color[3],
                            const std::uint8_t* atlas = spheres::embeddedFontAtlas,
                            int atlasWidth = spheres::embeddedFontAtlasWidth) {
    int pen = 0;
    std::int32_t previous = 0;
    for (std::int32_t c : characters) {
        const spheres::Glyph& glyph = tables.glyphs.at(c);
        const auto kerning = tables.kerningPairs.find(spheres::KerningKey(previous, c));
        pen += kerning != tables.kerningPairs.end() ? kerning->second : 0;
        previous = c;
        int left = x + pen + glyph.xoffset;
        int top = y + tables.base - glyph.yoffset;
        for (int row = 0; row < glyph.height; ++row) {
            for (int column = 0; column < glyph.width; ++column) {
                std::uint8_t coverage = atlas[(glyph.y + row) * atlasWidth + glyph.x + column];
                if (coverage == 0) {
                    continue;
                }
                std::uint8_t* pixel = picture.at(left + column, top - 1 - row);
                for (int channel = 0; channel < 3; ++channel) {
                    pixel[channel] = static_cast<std::uint8_t>(coverage * color[channel]);
                }
            }
        }
        pen += glyph.xadvance;
    }
}

// The same for 8-bit text, each byte one character.
inline void pasteText(Picture& picture, const spheres::FontTables& tables, int x, int y,
                      const std::string& text, const float color[3],
                      const std::uint8_t* atlas = spheres::embeddedFontAtlas,
                      int atlasWidth = spheres::embeddedFontAtlasWidth) {
    std::vector<std::int32_t> codes;
    for (unsigned char c : text) {
        codes.push_back(c);
    }
    pasteCharacters(picture, tables, x, y, codes, color, atlas, atlasWidth);
}

// Compares every pixel, reporting the first few differences; fails too on a picture without
// ink, so that a black frame never passes.
inline void expectSamePicture(Picture& expected, Picture& actual) {
    ASSERT_EQ(expected.width, actual.width);
    ASSERT_EQ(expected.height, actual.height);
    int mismatches = 0;
    int inked = 0;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            const std::uint8_t* want = expected.at(x, y);
            const std::uint8_t* got = actual.at(x, y);
            inked += want[0] + want[1] + want[2] != 0;
            if (want[0] != got[0] || want[1] != got[1] || want[2] != got[2]) {
                if (++mismatches <= 5) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(got[0]) << ","
                                  << int(got[1]) << "," << int(got[2]) << ", expected "
                                  << int(want[0]) << "," << int(want[1]) << "," << int(want[2]);
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(inked, 100);
}
