#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <spheres/text/FontDescriptor.h>
#include <spheres/text/FontExport.h>

namespace spheres {

// Why a text was not taken as a BMFont text descriptor.
enum class FontError {
    none,
    empty,          // nothing but whitespace
    xml,            // the XML form of the descriptor (or other markup)
    binary,         // the binary form, or bytes no text holds
    notDescriptor,  // text without the common line every descriptor has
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

// The advance width of an 8-bit, NUL-terminated text in the tables' font, as
// FontRenderer::measureString and drawString give it: FontTables::measureAdvance (kerning and
// xadvance of each byte, inserting zero records for what is missing, as drawing does) through
// scaledWidth (times scaleX, plus one half, truncated; the nearest end of the int range beyond
// it). 0 for a null text.
SPHERES_FONT_EXPORT int measureText(FontTables& tables, const char* text, float scaleX = 1.0f);

}  // namespace spheres
