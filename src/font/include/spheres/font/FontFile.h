#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <spheres/font/FontDescriptor.h>
#include <spheres/font/FontExport.h>

namespace spheres {

// Why a text was not taken as a BMFont text descriptor, or (loadFont) a font not loaded.
enum class FontError {
    none,
    empty,           // nothing but whitespace
    xml,             // the XML form of the descriptor (or other markup)
    binary,          // the binary form, or bytes no text holds
    notDescriptor,   // text without the common line every descriptor has
    unreadable,      // the descriptor file cannot be read
    pageMissing,     // no page line, or a page id without one
    pageUnreadable,  // a page file that cannot be read as a BMP
    pageFormat,      // a page that is neither 8-bit grey nor 32-bit
    pageSize,        // a page whose size is not the common line's scaleW x scaleH
};

// A font read from a BMFont text descriptor (a .fnt file's text) for a reuser's own font: the
// tables FontRenderer draws from, with texture coordinates computed, and what the info and
// page lines say about the face and the atlas files.
struct FontFile {
    FontTables tables;
    std::string face;  // the info line's face, without its quotes; may hold spaces
    std::int16_t size = 0;
    // The page lines' file names (the "file" key, or "data"), indexed by page id; a page id
    // without a line has an empty name. Ids from 0 to 255 are kept.
    std::vector<std::string> pages;
    FontError error = FontError::none;
    std::string errorMessage = "No error.";

    bool ok() const { return error == FontError::none; }
};

// Parses the tables exactly as FontTables::readDescriptor does, and the info and page lines
// with their quoted values. A text that is empty, XML, binary or has no common line gives
// empty tables and an error saying which.
SPHERES_FONT_EXPORT FontFile parseFont(const std::string& text);

// The advance width of a text in the tables' font, as FontRenderer::measureString and
// drawString give it for the same encoding: the kerning amount of each character with the one
// before it (0 before the first) and its xadvance, through scaledWidth (times scaleX, plus one
// half, truncated; the nearest end of the int range beyond it). A character or pair without a
// record counts as zero and the tables stay as they are. The const char* form reads an 8-bit,
// NUL-terminated text as latin1 and gives 0 for a null text.
SPHERES_FONT_EXPORT int measureText(const FontTables& tables, std::string_view text,
                                    TextEncoding encoding = TextEncoding::latin1,
                                    float scaleX = 1.0f);
SPHERES_FONT_EXPORT int measureText(const FontTables& tables, const char* text,
                                    float scaleX = 1.0f);

// One atlas page as the caller holds it: width x height texels, rows top first with no gap.
// One channel is glyph coverage, drawn as white with that alpha, as the compiled-in atlas is;
// four channels are RGBA, drawn as they are (desktop OpenGL only: the ES shader reads one
// coverage channel). Either way the text colour multiplies them. FontRenderer reads the pixels
// only during its initialize.
struct FontAtlas {
    int width = 0;
    int height = 0;
    int channels = 1;  // 1 or 4
    const unsigned char* pixels = nullptr;
};

// A page's pixels as loadFont read them.
struct FontPage {
    int width = 0;
    int height = 0;
    int channels = 1;  // 1: coverage (an 8-bit grey BMP), 4: RGBA (a 32-bit BMP)
    std::vector<unsigned char> pixels;

    FontAtlas atlas() const { return {width, height, channels, pixels.data()}; }
};

// A font with its pages, as FontRenderer::initialize(tables, pages) takes it.
struct LoadedFont {
    FontFile font;  // tables, face, size and page file names; error and errorMessage
    std::vector<FontPage> pages;

    bool ok() const { return font.ok(); }
    std::vector<FontAtlas> atlases() const;
};

// Reads a BMFont text descriptor file and every page its page lines name, each resolved
// relative to the descriptor's folder: 8-bit BMPs with a grey palette (the grey is the
// coverage) or uncompressed 32-bit BMPs (blue, green, red and alpha, given as RGBA). Every page
// must be scaleW x scaleH pixels. On failure no page is held, and errorMessage names the file,
// the page and what is wrong ("fonts/a.fnt: page 0 (fonts/a_0.bmp) is 61 x 8 pixels, not
// scaleW x scaleH, 64 x 8"); the tables are kept when the descriptor itself was read.
SPHERES_FONT_EXPORT LoadedFont loadFont(const std::string& fntPath);

}  // namespace spheres
