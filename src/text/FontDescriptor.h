#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

// The bitmap font's tables, parsed from a BMFont text descriptor without any GL context.
// FontRenderer owns one of these and adds the GL objects.
// (Helper C: document the rules; keep these public names, add private helpers as needed.)

struct Glyph {
    int16_t x = 0;
    int16_t y = 0;
    int16_t width = 0;
    int16_t height = 0;
    int16_t xoffset = 0;
    int16_t yoffset = 0;
    int16_t xadvance = 0;
    int16_t page = 0;
    float texLeft = 0;
    float texTop = 0;
    float texRight = 0;
    float texBottom = 0;
};

extern const char* const kWhitespaceDelimiters;  // " \t\v\n\r\f"

class TokenScanner {
public:
    explicit TokenScanner(const std::string& text = "",
                          const std::string& delimiter = kWhitespaceDelimiters);
    void setText(const std::string& text, const std::string& delimiter = kWhitespaceDelimiters);
    std::string nextToken();  // empty once the text is used up

private:
    std::string buffer;
    std::string token;
    std::string delimiter;
    std::string::size_type cursor = 0;
};

struct KeyValue {
    std::string key;
    int16_t value = 0;
};
KeyValue readKeyValue(const std::string& word);

using KerningKey = std::pair<int16_t, int16_t>;

struct FontTables {
    int16_t lineHeight = 0;
    int16_t base = 0;
    int16_t scaleW = 0;
    int16_t scaleH = 0;
    float invScaleW = 0;
    float invScaleH = 0;
    std::map<int16_t, Glyph> glyphs;
    std::map<KerningKey, int16_t> kerningPairs;

    // The caller empties glyphs and kerningPairs first.
    void readDescriptor(const char* text);
    void readCommonLine(TokenScanner& words);
    void readCharLine(TokenScanner& words);
    void readKerningLine(TokenScanner& words);
    void computeTexCoords();
};
