#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include <spheres/font/FontExport.h>

namespace spheres {

// The bitmap font's tables, parsed from a BMFont text descriptor without any GL context: glyph
// rectangles and advances in atlas pixels, kerning amounts, the line height and baseline.
// FontRenderer owns one of these and adds the GL objects; a program may also use them alone,
// for example to measure text (the width of a string is the sum of its characters' xadvance
// and of the kerning amounts of its pairs). Parsing never fails: what cannot be read is 0.
//
// The descriptor is read as lines of whitespace-separated words. A line's first word is its
// keyword ("common", "char" and "kerning" are read; every other line is ignored); each further
// word is key=value. Keywords and keys match exactly and case-sensitively. Lines may come in any
// order, since texture coordinates are computed in a separate pass after the whole text.
//
// Glyph ids and kerning pairs are 32-bit, so that any Unicode code point has its own record; the
// glyph fields stay 16-bit.

struct Glyph {
    std::int16_t x = 0;  // rectangle in atlas pixels, y from the top row
    std::int16_t y = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::int16_t xoffset = 0;  // from the pen position to the rectangle's left edge
    std::int16_t yoffset = 0;  // from the top of the line down to the rectangle's top edge
    std::int16_t xadvance = 0;
    std::int16_t page = 0;
    float texLeft = 0;  // filled by FontTables::computeTexCoords; texture y grows downwards
    float texTop = 0;
    float texRight = 0;
    float texBottom = 0;
};

SPHERES_FONT_EXPORT extern const char* const whitespaceDelimiters;  // " \t\v\n\r\f"

// Splits a text into tokens separated by runs of delimiter characters (any character of the
// delimiter set). With an empty set the whole rest of the text is one token.
class SPHERES_FONT_EXPORT TokenScanner {
public:
    explicit TokenScanner(const std::string& text = "",
                          const std::string& delimiter = whitespaceDelimiters);
    void setText(const std::string& text, const std::string& delimiter = whitespaceDelimiters);
    std::string nextToken();  // empty once the text is used up

private:
    bool isDelimiter(char c) const;

    std::string buffer;
    std::string token;
    std::string delimiter;
    std::string::size_type cursor = 0;
};

struct KeyValue {
    std::string key;
    std::int16_t value = 0;
    std::int32_t wideValue = 0;  // the same value in 32 bits, as character ids are read
};
// Splits "key=value" at runs of '=' and reads the value as an optionally signed decimal
// integer up to its first non-digit. Values beyond the int16 (wideValue: int32) range
// saturate; a value without digits (or a word without '=') gives 0.
SPHERES_FONT_EXPORT KeyValue readKeyValue(const std::string& word);

using KerningKey = std::pair<std::int32_t, std::int32_t>;  // (first, second)

// How the bytes of a text name characters: each byte is one code from 0 to 255 (ISO 8859-1,
// the compiled-in font's character set), or UTF-8.
enum class TextEncoding { latin1, utf8 };

// U+FFFD, the character an invalid UTF-8 sequence reads as.
constexpr std::int32_t replacementCharacter = 0xFFFD;

// The character that starts at `position` (which must lie inside `text`) and moves `position`
// past it. UTF-8 is read strictly: a byte that cannot start a sequence, a sequence cut short by
// another byte or by the end of the text, an overlong form, a surrogate or a value above
// U+10FFFF each read as one replacementCharacter, consuming the longest start of a sequence
// that was still valid (and at least one byte), so nothing past the text is read.
SPHERES_FONT_EXPORT std::int32_t nextCharacter(std::string_view text, std::size_t& position,
                                               TextEncoding encoding);

struct SPHERES_FONT_EXPORT FontTables {
    std::int16_t lineHeight = 0;
    std::int16_t base = 0;  // from the top of a line down to its baseline
    std::int16_t scaleW = 0;
    std::int16_t scaleH = 0;
    float invScaleW = 0;  // 1 / scaleW, or 0 while scaleW is not positive
    float invScaleH = 0;
    std::map<std::int32_t, Glyph> glyphs;
    std::map<KerningKey, std::int16_t> kerningPairs;

    // Reads a whole NUL-terminated descriptor; never fails. The caller empties glyphs and
    // kerningPairs first; header values the text does not set keep their values.
    void readDescriptor(const char* text);
    // Each consumes the rest of one line from a scanner positioned after the keyword.
    void readCommonLine(TokenScanner& words);
    // "id" starts a fresh zero record (replacing an earlier one); keys before any "id" write
    // to the record of id 0.
    void readCharLine(TokenScanner& words);
    // "amount" is stored under the (first, second) pair seen so far on the line.
    void readKerningLine(TokenScanner& words);
    // Converts every glyph rectangle to texture coordinates with invScaleW and invScaleH.
    void computeTexCoords();

    // The advance of a NUL-terminated text: over its bytes (codes 0-255), the kerning amount
    // with the byte before (0 before the first) plus the byte's xadvance. A missing record or
    // pair is inserted as zero and used, as FontRenderer's latin1 drawing does. In 64 bits,
    // which no text in memory overflows.
    std::int64_t measureAdvance(const char* text);
    // The same over the characters of `text` in `encoding`, changing nothing: a missing record
    // or pair counts as zero.
    std::int64_t measureAdvance(std::string_view text, TextEncoding encoding) const;
};

// An advance in pixels as a width in units: advance * scale + 0.5, truncated toward zero.
// Where that lies beyond the int range (a text of hundreds of millions of characters) it is
// the nearest end of the range.
SPHERES_FONT_EXPORT int scaledWidth(std::int64_t advance, float scale);

}  // namespace spheres
