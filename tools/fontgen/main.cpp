// fontgen: writes EmbeddedFont.cpp (the BMFont descriptor and 8-bit atlas of the compiled-in
// font) from the X11 misc-fixed 10x20 bitmap font, read through FreeType.
// Usage: fontgen OUTPUT.cpp [FONT.pcf.gz]

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GlyphPacker.h"

namespace {

constexpr int pixelSize = 20;
constexpr int lineHeight = 20;
constexpr int base = 15;
constexpr int advance = 10;
constexpr int atlasWidth = 256;
constexpr int atlasHeight = 80;
constexpr int spacing = 1;

struct GlyphImage {
    int id = 0;
    int xoffset = 0;
    int yoffset = 0;
    std::vector<std::vector<bool>> rows;  // the trimmed ink box, top row first

    int width() const { return rows.empty() ? 0 : static_cast<int>(rows.front().size()); }
    int height() const { return static_cast<int>(rows.size()); }
};

std::vector<int> glyphIds() {
    std::vector<int> ids;
    for (int id = 32; id <= 126; ++id) {
        ids.push_back(id);
    }
    for (int id = 160; id <= 255; ++id) {
        ids.push_back(id);
    }
    return ids;
}

bool isSpace(int id) {
    return id == 32 || id == 160;
}

bool selectStrike(FT_Face face) {
    for (int i = 0; i < face->num_fixed_sizes; ++i) {
        if (face->available_sizes[i].height == pixelSize) {
            return FT_Select_Size(face, i) == 0;
        }
    }
    return false;
}

// The base leaves room for 15 rows above the baseline. For each row too many, a taller glyph
// drops the lower row of its topmost pair of identical adjacent rows (the ring of A-ring has
// one), which keeps its outline whole where cutting would lose its top.
bool fitAboveBaseline(GlyphImage& glyph, int& rowsAbove) {
    while (rowsAbove > base) {
        std::size_t repeated = 1;
        while (repeated < glyph.rows.size() && glyph.rows[repeated] != glyph.rows[repeated - 1]) {
            ++repeated;
        }
        if (repeated >= glyph.rows.size() || static_cast<int>(repeated) >= rowsAbove) {
            return false;
        }
        glyph.rows.erase(glyph.rows.begin() + static_cast<std::ptrdiff_t>(repeated));
        std::printf(
            "fontgen: glyph %d is %d rows tall above the baseline; dropped repeated row %zu\n",
            glyph.id, rowsAbove, repeated);
        --rowsAbove;
    }
    return true;
}

bool renderGlyph(FT_Face face, int id, GlyphImage& glyph) {
    glyph.id = id;
    if (FT_Load_Char(face, static_cast<FT_ULong>(id), FT_LOAD_RENDER | FT_LOAD_MONOCHROME) != 0 ||
        FT_Get_Char_Index(face, static_cast<FT_ULong>(id)) == 0) {
        std::fprintf(stderr, "fontgen: the font has no glyph %d\n", id);
        return false;
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO || (slot->advance.x >> 6) != advance) {
        std::fprintf(stderr, "fontgen: glyph %d is not a %d-pixel monochrome bitmap\n", id,
                     advance);
        return false;
    }
    auto ink = [&bitmap](unsigned row, unsigned column) {
        const unsigned char* line = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
        return ((line[column / 8] >> (7 - column % 8)) & 1) != 0;
    };
    int top = -1;
    int bottom = -1;
    int left = static_cast<int>(bitmap.width);
    int right = -1;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        for (unsigned column = 0; column < bitmap.width; ++column) {
            if (ink(row, column)) {
                top = top < 0 ? static_cast<int>(row) : top;
                bottom = static_cast<int>(row);
                left = std::min(left, static_cast<int>(column));
                right = std::max(right, static_cast<int>(column));
            }
        }
    }
    if (top < 0) {
        if (!isSpace(id)) {
            std::fprintf(stderr, "fontgen: glyph %d has no ink\n", id);
            return false;
        }
        // A small blank box standing on the baseline: a zero-sized one would carry no
        // rectangle for the renderer to sample.
        glyph.rows.assign(1, std::vector<bool>(3, false));
        glyph.xoffset = 0;
        glyph.yoffset = base - 1;
        return true;
    }
    if (isSpace(id)) {
        std::fprintf(stderr, "fontgen: space glyph %d has ink\n", id);
        return false;
    }
    for (int row = top; row <= bottom; ++row) {
        std::vector<bool> pixels;
        for (int column = left; column <= right; ++column) {
            pixels.push_back(ink(static_cast<unsigned>(row), static_cast<unsigned>(column)));
        }
        glyph.rows.push_back(pixels);
    }
    int rowsAbove = slot->bitmap_top - top;
    if (!fitAboveBaseline(glyph, rowsAbove)) {
        std::fprintf(stderr, "fontgen: glyph %d is too tall for base %d\n", id, base);
        return false;
    }
    glyph.xoffset = slot->bitmap_left + left;
    glyph.yoffset = base - rowsAbove;
    if (glyph.yoffset < 0 || glyph.yoffset + glyph.height() > lineHeight || glyph.xoffset < 0 ||
        glyph.xoffset + glyph.width() > advance) {
        std::fprintf(stderr, "fontgen: glyph %d does not fit its %dx%d cell\n", id, advance,
                     lineHeight);
        return false;
    }
    return true;
}

bool renderGlyphs(const char* fontPath, std::vector<GlyphImage>& glyphs) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "fontgen: FreeType failed to start\n");
        return false;
    }
    FT_Face face = nullptr;
    bool ok = FT_New_Face(library, fontPath, 0, &face) == 0;
    if (!ok) {
        std::fprintf(stderr, "fontgen: cannot read the font %s\n", fontPath);
    } else if (!selectStrike(face)) {
        std::fprintf(stderr, "fontgen: %s has no %d-pixel strike\n", fontPath, pixelSize);
        ok = false;
    } else {
        for (int id : glyphIds()) {
            GlyphImage glyph;
            if (!renderGlyph(face, id, glyph)) {
                ok = false;
                break;
            }
            glyphs.push_back(glyph);
        }
    }
    if (face != nullptr) {
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return ok;
}

std::string charLine(const GlyphImage& glyph, const PackBox& box) {
    std::ostringstream line;
    line << "char id=" << glyph.id << " x=" << box.x << " y=" << box.y << " width=" << glyph.width()
         << " height=" << glyph.height() << " xoffset=" << glyph.xoffset
         << " yoffset=" << glyph.yoffset << " xadvance=" << advance << " page=0 chnl=15";
    return line.str();
}

// The descriptor lines, each to end with a newline; an empty string is an empty line.
std::vector<std::string> descriptorLines(const std::vector<GlyphImage>& glyphs,
                                         const std::vector<PackBox>& boxes) {
    std::vector<std::string> lines;
    lines.push_back("");
    // The info and page lines are those the descriptor has always carried, whatever font the
    // glyphs come from: readers ignore both, and the atlas is found beside the text, not by name.
    lines.push_back("info face=\"Courier New\" size=" + std::to_string(pixelSize) +
                    " bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=0 aa=1"
                    " padding=0,0,0,0 spacing=1,1 outline=0");
    lines.push_back("common lineHeight=" + std::to_string(lineHeight) +
                    " base=" + std::to_string(base) + " scaleW=" + std::to_string(atlasWidth) +
                    " scaleH=" + std::to_string(atlasHeight) +
                    " pages=1 packed=0 alphaChnl=1 redChnl=0 greenChnl=0 blueChnl=0");
    lines.push_back("page id=0 data=\"bitmapCourier20\"");
    lines.push_back("");
    // The stray quote after the count is part of the format this descriptor keeps.
    lines.push_back("chars count=" + std::to_string(glyphs.size()) + "\"");
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        if (glyphs[i].id == 160) {
            lines.push_back("");
        }
        lines.push_back(charLine(glyphs[i], boxes[i]));
    }
    return lines;
}

std::string cString(const std::string& text) {
    std::string quoted;
    for (char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted;
}

// Splits an escaped literal after spaces so that every quoted piece, indented by four, fits
// in 100 columns, as clang-format would break it.
std::vector<std::string> wrappedLiteral(const std::string& literal) {
    constexpr std::size_t maxPiece = 100 - 4 - 2;
    std::vector<std::string> pieces;
    std::string rest = literal;
    while (rest.size() > maxPiece) {
        const std::size_t space = rest.rfind(' ', maxPiece - 1);
        if (space == std::string::npos) {
            break;
        }
        pieces.push_back(rest.substr(0, space + 1));
        rest = rest.substr(space + 1);
    }
    pieces.push_back(rest);
    return pieces;
}

std::string sourceText(const std::vector<std::string>& lines,
                       const std::vector<std::uint8_t>& atlas) {
    std::ostringstream out;
    out << "// Generated by tools/fontgen (`make font`) from the X11 misc-fixed 10x20 bitmap font\n"
           "// (10x20-ISO8859-1.pcf.gz of Debian's xfonts-base, public domain). Do not edit.\n"
           "\n"
           "#include <spheres/text/EmbeddedFont.h>\n"
           "\n"
           "namespace spheres {\n"
           "\n"
           "const char embeddedFontDescriptor[] =\n";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string> pieces = wrappedLiteral(cString(lines[i]) + "\\n");
        for (std::size_t p = 0; p < pieces.size(); ++p) {
            const bool last = i + 1 == lines.size() && p + 1 == pieces.size();
            out << "    \"" << pieces[p] << "\"" << (last ? ";" : "") << "\n";
        }
    }
    out << "\n"
           "// One byte per pixel, 0 or 255, top row first; "
        << atlasWidth / 16 << " lines per atlas row.\n"
        << "// clang-format off\n"
           "const unsigned char embeddedFontAtlas[embeddedFontAtlasWidth * "
           "embeddedFontAtlasHeight] = {\n";
    for (int row = 0; row < atlasHeight; ++row) {
        out << "    // row " << row << "\n";
        for (int column = 0; column < atlasWidth; column += 16) {
            out << "   ";
            for (int i = 0; i < 16; ++i) {
                out << (atlas[static_cast<std::size_t>(row * atlasWidth + column + i)] ? " 0xff,"
                                                                                       : " 0x00,");
            }
            out << "\n";
        }
    }
    out << "};\n"
           "// clang-format on\n"
           "\n"
           "}  // namespace spheres\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: fontgen OUTPUT.cpp [FONT.pcf.gz]\n");
        return 2;
    }
    const char* outputPath = argv[1];
    const char* fontPath = argc == 3 ? argv[2] : FONTGEN_DEFAULT_SOURCE_FONT;

    std::vector<GlyphImage> glyphs;
    if (!renderGlyphs(fontPath, glyphs)) {
        return 1;
    }

    std::vector<PackBox> boxes;
    for (const GlyphImage& glyph : glyphs) {
        PackBox box;
        box.id = glyph.id;
        box.width = glyph.width();
        box.height = glyph.height();
        boxes.push_back(box);
    }
    if (!packGlyphBoxes(boxes, atlasWidth, atlasHeight, spacing)) {
        std::fprintf(stderr, "fontgen: the glyphs do not fit a %dx%d atlas\n", atlasWidth,
                     atlasHeight);
        return 1;
    }

    std::vector<std::uint8_t> atlas(static_cast<std::size_t>(atlasWidth * atlasHeight), 0);
    int lowestRow = 0;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        for (int row = 0; row < glyphs[i].height(); ++row) {
            for (int column = 0; column < glyphs[i].width(); ++column) {
                if (glyphs[i]
                        .rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]) {
                    const int x = boxes[i].x + column;
                    const int y = boxes[i].y + row;
                    atlas[static_cast<std::size_t>(y * atlasWidth + x)] = 255;
                }
            }
        }
        lowestRow = std::max(lowestRow, boxes[i].y + glyphs[i].height() - 1);
    }

    const std::string text = sourceText(descriptorLines(glyphs, boxes), atlas);
    std::ofstream file(outputPath, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file) {
        std::fprintf(stderr, "fontgen: cannot write %s\n", outputPath);
        return 1;
    }
    std::printf("fontgen: wrote %zu glyphs from %s to %s (lowest atlas row %d)\n", glyphs.size(),
                fontPath, outputPath, lowestRow);
    return 0;
}
