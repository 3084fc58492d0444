/*
 * Turns the text of a BMFont descriptor into lookup tables and measures strings with them. One
 * scanner cuts the text into lines and a second cuts a line into words; the second, already past
 * the keyword, goes to the reader for that keyword, which drains it. Numbers pass through
 * readKeyValue, so they arrive clamped to int16. computeTexCoords must run after the whole text is
 * read, because it uses the inverse atlas sizes set by the common line. measureAdvance gives an
 * unscaled sum, which scaledWidth turns into an int.
 */
#include <spheres/text/FontDescriptor.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace spheres {

// Being a pointer to a literal, this is constant-initialised, so a scanner built during another
// unit's static initialisation can already use it as its default argument.
const char* const whitespaceDelimiters = " \t\v\n\r\f";

TokenScanner::TokenScanner(const std::string& text, const std::string& delimiter)
    : buffer(text), delimiter(delimiter) {}

void TokenScanner::setText(const std::string& text, const std::string& delimiter) {
    buffer = text;
    this->delimiter = delimiter;
    // Without this reset a reused scanner would start the new text at the offset where the old one
    // stopped.
    cursor = 0;
}

bool TokenScanner::isDelimiter(char c) const {
    return delimiter.find(c) != std::string::npos;
}

// Skips a run of delimiters, then collects up to the next one. Split at "=", the word "x=12" gives
// "x", "12" and then ""; "=5" gives "5" first, since leading delimiters yield no empty token.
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

// Unlike std::isdigit, this accepts a negative char and ignores the locale.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Leading sign and digits, like atoi, but clamped to int16 instead of overflowing.
std::int16_t parseSaturatedInt16(const std::string& text) {
    constexpr std::int32_t maxValue = std::numeric_limits<std::int16_t>::max();
    constexpr std::int32_t minValue = std::numeric_limits<std::int16_t>::min();
    std::string::size_type pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // Accumulating the magnitude up to maxValue + 1 covers both ends of the range.
    std::int32_t magnitude = 0;
    for (; pos < text.size() && isDigit(text[pos]); ++pos) {
        // The magnitude is at most 32768 before this step, so the result is at most 327689 and
        // cannot overflow 32 bits.
        magnitude = magnitude * 10 + (text[pos] - '0');
        if (magnitude > maxValue + 1) {
            magnitude = maxValue + 1;
        }
    }
    // "40000" and "-40000" both arrive here as magnitude 32768: the first becomes 32767 below, the
    // second is exactly -32768.
    const std::int32_t value = negative ? -magnitude : magnitude;
    if (value > maxValue) {
        return static_cast<std::int16_t>(maxValue);
    }
    if (value < minValue) {
        return static_cast<std::int16_t>(minValue);
    }
    return static_cast<std::int16_t>(value);
}

// Zero instead of a division by zero keeps texture coordinates finite when the atlas size is
// unset.
float reciprocalOrZero(std::int16_t size) {
    return size > 0 ? 1.0f / static_cast<float>(size) : 0.0f;
}

}  // namespace

// "xoffset=-3" gives ("xoffset", -3). A quoted value gives 0, because its first character is no
// digit.
KeyValue readKeyValue(const std::string& word) {
    TokenScanner parts(word, "=");
    KeyValue result;
    result.key = parts.nextToken();
    result.value = parseSaturatedInt16(parts.nextToken());
    return result;
}

void FontTables::readDescriptor(const char* text) {
    if (text == nullptr) {
        return;
    }
    TokenScanner lines(text, "\n");
    TokenScanner words;
    // Runs of newlines are skipped by the scanner, so only the end of the text yields "".
    for (std::string line = lines.nextToken(); !line.empty(); line = lines.nextToken()) {
        // The default set includes '\r', so CRLF line ends do not stick to the last word; a line
        // of whitespace gives an empty keyword and is passed over.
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
            invScaleW = reciprocalOrZero(scaleW);
        } else if (pair.key == "scaleH") {
            scaleH = pair.value;
            invScaleH = reciprocalOrZero(scaleH);
        }
    }
}

void FontTables::readCharLine(TokenScanner& words) {
    std::int16_t id = 0;
    for (std::string word = words.nextToken(); !word.empty(); word = words.nextToken()) {
        const KeyValue pair = readKeyValue(word);
        if (pair.key == "id") {
            id = pair.value;
            // Assigning a whole new Glyph keeps values of an earlier line with the same id from
            // showing through.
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
        // Unknown keys leave the member pointer null, and dereferencing that would be undefined.
        if (field != nullptr) {
            glyphs[id].*field = pair.value;
        }
    }
}

void FontTables::readKerningLine(TokenScanner& words) {
    std::int16_t first = 0;
    std::int16_t second = 0;
    for (std::string word = words.nextToken(); !word.empty(); word = words.nextToken()) {
        const KeyValue pair = readKeyValue(word);
        if (pair.key == "first") {
            first = pair.value;
        } else if (pair.key == "second") {
            second = pair.value;
        } else if (pair.key == "amount") {
            // Uses the pair as known at this word, so first and second must precede amount:
            // "first=65 second=86 amount=-2" stores -2 under (65, 86).
            kerningPairs[KerningKey(first, second)] = pair.value;
        }
    }
}

// With scaleW 256, a glyph at x 10 and 20 wide gets texLeft 10/256 and texRight 30/256. The
// integer rectangle is left alone, so the pass can be repeated.
void FontTables::computeTexCoords() {
    for (auto& entry : glyphs) {
        Glyph& glyph = entry.second;
        // int16 operands promote to int, so the right and bottom edges cannot overflow.
        const int right = glyph.x + glyph.width;
        const int bottom = glyph.y + glyph.height;
        glyph.texLeft = static_cast<float>(glyph.x) * invScaleW;
        glyph.texTop = static_cast<float>(glyph.y) * invScaleH;
        glyph.texRight = static_cast<float>(right) * invScaleW;
        glyph.texBottom = static_cast<float>(bottom) * invScaleH;
    }
}

// The text must not be null. For "AV" with advances 10 and 9 and a kerning of -2, the sum is (0 +
// 10) + (-2 + 9) = 17.
std::int64_t FontTables::measureAdvance(const char* text) {
    std::int64_t sum = 0;
    std::int16_t previous = 0;
    for (const char* cursor = text; *cursor != '\0'; ++cursor) {
        // Where char is signed, byte 0xE9 would otherwise look up id -23 instead of 233.
        const std::int16_t id = static_cast<unsigned char>(*cursor);
        sum += kerningPairs[KerningKey(previous, id)] + glyphs[id].xadvance;
        previous = id;
    }
    return sum;
}

int scaledWidth(std::int64_t advance, float scale) {
    const float width = static_cast<float>(advance) * scale + 0.5f;
    // 2^31 is a float exactly; every float strictly between -2^31 and 2^31 truncates into int.
    constexpr float limit = 2147483648.0f;
    // NaN, for example from 0 times an infinite scale, fails both range tests below, and
    // converting it to int would be undefined.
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
