/*
 * Reads the text description of a bitmap font into glyph and kerning tables and measures strings
 * with them. readDescriptor splits the text into lines, words and key=value pairs, and the first
 * word of a line picks its reader. computeTexCoords has to follow, since it needs both the glyph
 * rectangles and the inverse atlas size. Measuring sums advances and kerning per character, with
 * nextCharacter decoding the bytes, and scaledWidth turns such a sum into whole units. Numbers out
 * of range are clamped, not wrapped.
 */
#include <spheres/font/FontDescriptor.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace spheres {

const char* const whitespaceDelimiters = " \t\v\n\r\f";

TokenScanner::TokenScanner(const std::string& text, const std::string& delimiter)
    : buffer(text), delimiter(delimiter) {}

void TokenScanner::setText(const std::string& text, const std::string& delimiter) {
    buffer = text;
    this->delimiter = delimiter;
    // Without this a reused scanner would start in the middle of the new text.
    cursor = 0;
}

bool TokenScanner::isDelimiter(char c) const {
    return delimiter.find(c) != std::string::npos;
}

// Leading delimiters are skipped, so an empty result means that nothing is left, and the callers'
// loops end on it. Split at "=", the word "x=" gives "x" and then "".
std::string TokenScanner::nextToken() {
    if (buffer.empty()) {
        return std::string();
    }
    token.clear();
    while (cursor < buffer.size() && isDelimiter(buffer[cursor])) {
        ++cursor;
    }
    // The delimiter that ends the token stays in the buffer; the next call skips it.
    while (cursor < buffer.size() && !isDelimiter(buffer[cursor])) {
        token += buffer[cursor];
        ++cursor;
    }
    return token;
}

namespace {

// Compares directly because std::isdigit is undefined for negative char values.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Leading sign and digits, like atoi, but clamped to int32 instead of overflowing.
std::int32_t parseSaturatedInt32(const std::string& text) {
    // Parsing stops at the first character that is not a digit, so "12,5" gives 12. Text that is
    // empty or starts with something else, such as a quote, gives 0.
    constexpr std::int64_t maxValue = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t minValue = std::numeric_limits<std::int32_t>::min();
    std::string::size_type pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // Accumulating the magnitude up to maxValue + 1 covers both ends of the range.
    std::int64_t magnitude = 0;
    for (; pos < text.size() && isDigit(text[pos]); ++pos) {
        magnitude = magnitude * 10 + (text[pos] - '0');
        // Clamping at each digit keeps the 64-bit value from overflowing however long the number
        // is. "4294967296" stops at 2147483648, which becomes 2147483647, or -2147483648 with a
        // minus sign.
        if (magnitude > maxValue + 1) {
            magnitude = maxValue + 1;
        }
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    return static_cast<std::int32_t>(std::clamp(value, minValue, maxValue));
}

std::int16_t saturateInt16(std::int32_t value) {
    constexpr std::int32_t maxValue = std::numeric_limits<std::int16_t>::max();
    constexpr std::int32_t minValue = std::numeric_limits<std::int16_t>::min();
    return static_cast<std::int16_t>(std::clamp(value, minValue, maxValue));
}

// A size of zero or less gives 0, so texture coordinates become 0 instead of infinite.
float reciprocalOrZero(std::int16_t size) {
    return size > 0 ? 1.0f / static_cast<float>(size) : 0.0f;
}

}  // namespace

// Keeps the number twice: wideValue for character ids, which can exceed 32767, and value clamped
// to 16 bits for measures, so 40000 is stored as 32767 there. A word without a value yields 0.
KeyValue readKeyValue(const std::string& word) {
    TokenScanner parts(word, "=");
    KeyValue result;
    result.key = parts.nextToken();
    result.wideValue = parseSaturatedInt32(parts.nextToken());
    result.value = saturateInt16(result.wideValue);
    return result;
}

// Adds to the tables without clearing them, and null text changes nothing. Keywords are compared
// whole, so a "chars" or "kernings" line is not taken for "char" or "kerning" and is skipped.
void FontTables::readDescriptor(const char* text) {
    if (text == nullptr) {
        return;
    }
    TokenScanner lines(text, "\n");
    TokenScanner words;
    // Runs of newlines are skipped by the scanner, so only the end of the text yields "".
    for (std::string line = lines.nextToken(); !line.empty(); line = lines.nextToken()) {
        words.setText(line);
        const std::string keyword = words.nextToken();
        if (keyword == "common") {
            readCommonLine(words);
        } else if (keyword == "char") {
            readCharLine(words);
        } else if (keyword == "kerning") {
            readKerningLine(words);
        }
    }
}

void FontTables::readCommonLine(TokenScanner& words) {
    for (std::string word = words.nextToken(); !word.empty(); word = words.nextToken()) {
        const KeyValue pair = readKeyValue(word);
        if (pair.key == "lineHeight") {
            lineHeight = pair.value;
        } else if (pair.key == "base") {
            base = pair.value;
        } else if (pair.key == "scaleW") {
            scaleW = pair.value;
            // The inverse is updated together with the size, as computeTexCoords multiplies by it.
            invScaleW = reciprocalOrZero(scaleW);
        } else if (pair.key == "scaleH") {
            scaleH = pair.value;
            invScaleH = reciprocalOrZero(scaleH);
        }
    }
}

void FontTables::readCharLine(TokenScanner& words) {
    std::int32_t id = 0;
    for (std::string word = words.nextToken(); !word.empty(); word = words.nextToken()) {
        const KeyValue pair = readKeyValue(word);
        if (pair.key == "id") {
            id = pair.wideValue;
            // Starts the glyph afresh, so a repeated id keeps nothing of its earlier line. The id
            // has to come before the other keys; fields read ahead of it go to glyph 0.
            glyphs[id] = Glyph();
            continue;
        }
        std::int16_t Glyph::*field = nullptr;
        if (pair.key == "x") {
            field = &Glyph::x;
        } else if (pair.key == "y") {
            field = &Glyph::y;
        } else if (pair.key == "width") {
            field = &Glyph::width;
        } else if (pair.key == "height") {
            field = &Glyph::height;
        } else if (pair.key == "xoffset") {
            field = &Glyph::xoffset;
        } else if (pair.key == "yoffset") {
            field = &Glyph::yoffset;
        } else if (pair.key == "xadvance") {
            field = &Glyph::xadvance;
        } else if (pair.key == "page") {
            field = &Glyph::page;
        }
        // Still null for a key that has no field here, which is then ignored.
        if (field != nullptr) {
            glyphs[id].*field = pair.value;
        }
    }
}

void FontTables::readKerningLine(TokenScanner& words) {
    std::int32_t first = 0;
    std::int32_t second = 0;
    for (std::string word = words.nextToken(); !word.empty(); word = words.nextToken()) {
        const KeyValue pair = readKeyValue(word);
        if (pair.key == "first") {
            first = pair.wideValue;
        } else if (pair.key == "second") {
            second = pair.wideValue;
        } else if (pair.key == "amount") {
            // Stored under the ids read so far, so "amount" has to come after "first" and "second"
            // on its line.
            kerningPairs[KerningKey(first, second)] = pair.value;
        }
    }
}

void FontTables::computeTexCoords() {
    for (auto& entry : glyphs) {
        Glyph& glyph = entry.second;
        // int16 operands promote to int, so the right and bottom edges cannot overflow.
        const int right = glyph.x + glyph.width;
        const int bottom = glyph.y + glyph.height;
        // In an atlas 256 wide, a glyph at x = 64 with width 32 gets 0.25 as its left and 0.375 as
        // its right edge.
        glyph.texLeft = static_cast<float>(glyph.x) * invScaleW;
        glyph.texTop = static_cast<float>(glyph.y) * invScaleH;
        glyph.texRight = static_cast<float>(right) * invScaleW;
        glyph.texBottom = static_cast<float>(bottom) * invScaleH;
    }
}

std::int64_t FontTables::measureAdvance(const char* text) {
    std::int64_t sum = 0;
    std::int32_t previous = 0;
    for (const char* cursor = text; *cursor != '\0'; ++cursor) {
        // Through unsigned char, byte 0xE9 is id 233; a signed char would give a negative id.
        // Looking up with [] inserts entries for unknown pairs and glyphs, so this overload can
        // grow the tables.
        const std::int32_t id = static_cast<unsigned char>(*cursor);
        sum += kerningPairs[KerningKey(previous, id)] + glyphs[id].xadvance;
        previous = id;
    }
    return sum;
}

std::int64_t FontTables::measureAdvance(std::string_view text, TextEncoding encoding) const {
    std::int64_t sum = 0;
    std::int32_t previous = 0;
    for (std::size_t position = 0; position < text.size();) {
        const std::int32_t id = nextCharacter(text, position, encoding);
        // find leaves the tables unchanged, which lets this overload be const; a missing pair or
        // glyph counts as 0. The first character is looked up as a pair with 0.
        const auto kerning = kerningPairs.find(KerningKey(previous, id));
        const auto glyph = glyphs.find(id);
        sum += (kerning != kerningPairs.end() ? kerning->second : 0) +
               (glyph != glyphs.end() ? glyph->second.xadvance : 0);
        previous = id;
    }
    return sum;
}

// Needs position to be inside the text and moves it past at least one byte, so a loop over the
// text ends. In UTF-8 the bytes E2 82 AC build up 0x2, 0x82 and then 0x20AC.
std::int32_t nextCharacter(std::string_view text, std::size_t& position, TextEncoding encoding) {
    const unsigned char lead = static_cast<unsigned char>(text[position++]);
    if (encoding == TextEncoding::latin1 || lead < 0x80) {
        return lead;
    }
    // The lead byte gives the length and the range of the second byte, which rules out
    // overlong forms (E0, F0), surrogates (ED) and values above U+10FFFF (F4).
    int length = 0;
    std::int32_t value = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        // A stray continuation byte or an impossible lead byte is consumed alone.
        return replacementCharacter;
    }
    for (int i = 1; i < length; ++i) {
        if (position >= text.size()) {
            return replacementCharacter;
        }
        const unsigned char next = static_cast<unsigned char>(text[position]);
        // The byte that does not fit stays unread and starts the next character: E2 41 gives the
        // replacement and then "A".
        if (next < low || next > high) {
            return replacementCharacter;
        }
        value = value << 6 | (next & 0x3F);
        ++position;
        // Only the second byte has a narrowed range; later ones may be anything from 80 to BF.
        low = 0x80;
        high = 0xBF;
    }
    return value;
}

int scaledWidth(std::int64_t advance, float scale) {
    // Adding a half before truncation rounds positive widths to the nearest unit: 7 at scale 0.5
    // is 3.5 and becomes 4.
    const float width = static_cast<float>(advance) * scale + 0.5f;
    // 2^31 is a float exactly; every float strictly between -2^31 and 2^31 truncates into int.
    constexpr float limit = 2147483648.0f;
    // NaN, as from 0 times an infinite scale, would fail both comparisons below and reach the
    // cast, which is undefined for it.
    if (std::isnan(width)) {
        return 0;
    }
    if (width >= limit) {
        return std::numeric_limits<int>::max();
    }
    if (width <= -limit) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(width);
}

}  // namespace spheres
