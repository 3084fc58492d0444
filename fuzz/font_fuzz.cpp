// Feeds arbitrary text to the font descriptor parser and the texture-coordinate pass, to the
// parse entry point with its info and page lines, and measures the text in what it gave.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <spheres/font/FontDescriptor.h>
#include <spheres/font/FontFile.h>

using namespace spheres;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The parser takes NUL-terminated text; an embedded NUL simply ends it early.
    const std::string text(reinterpret_cast<const char*>(data), size);
    FontTables tables;
    tables.readDescriptor(text.c_str());
    tables.computeTexCoords();
    // A second parse over filled tables is what a repeated initialize does.
    tables.glyphs.clear();
    tables.kerningPairs.clear();
    tables.readDescriptor(text.c_str());
    tables.computeTexCoords();

    FontFile font = parseFont(text);
    if (!font.ok() && (font.errorMessage == "No error." || !font.tables.glyphs.empty())) {
        std::abort();
    }
    measureText(font.tables, text.c_str());
    return 0;
}
