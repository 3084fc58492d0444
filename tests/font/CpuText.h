#pragma once

// Draws text from the embedded font on the CPU the way FontRenderer places its quads, into a
// top-down coverage image, so the atlas and descriptor can be checked and looked at without GL.

#include <cstdint>
#include <string>
#include <vector>

#include <spheres/font/EmbeddedFont.h>
#include <spheres/font/FontDescriptor.h>

struct CoverageImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // top row first

    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

inline spheres::FontTables parsedEmbeddedFont() {
    spheres::FontTables tables;
    tables.readDescriptor(spheres::embeddedFontDescriptor);
    tables.computeTexCoords();
    return tables;
}

// One line of lineHeight rows; a glyph's rectangle lands yoffset rows below the line's top and
// xoffset columns right of the pen. Ink outside the image is dropped.
inline CoverageImage drawLine(const spheres::FontTables& tables, const std::string& text) {
    CoverageImage image;
    for (unsigned char c : text) {
        const auto found = tables.glyphs.find(c);
        image.width += found == tables.glyphs.end() ? 0 : found->second.xadvance;
    }
    image.height = tables.lineHeight;
    image.pixels.assign(static_cast<std::size_t>(image.width * image.height), 0);
    int pen = 0;
    for (unsigned char c : text) {
        const auto found = tables.glyphs.find(c);
        if (found == tables.glyphs.end()) {
            continue;
        }
        const spheres::Glyph& g = found->second;
        for (int row = 0; row < g.height; ++row) {
            for (int column = 0; column < g.width; ++column) {
                const int x = pen + g.xoffset + column;
                const int y = g.yoffset + row;
                if (x < 0 || x >= image.width || y < 0 || y >= image.height) {
                    continue;
                }
                const int atlasIndex = (g.y + row) * spheres::embeddedFontAtlasWidth + g.x + column;
                image.pixels[static_cast<std::size_t>(y * image.width + x)] =
                    spheres::embeddedFontAtlas[atlasIndex];
            }
        }
        pen += g.xadvance;
    }
    return image;
}
