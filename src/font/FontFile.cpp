/*
 * Builds a FontFile from descriptor text, refusing unsuitable text before any table is filled.
 * After classify accepts the text, a first walk over its lines collects the face, size and page
 * names and notes whether a common line exists. That walk uses quotedPairs because the plain word
 * scanner would break quoted values at their spaces. If a common line was found, readDescriptor
 * walks the text again for the tables and computeTexCoords finishes them.
 */
#include <spheres/text/FontFile.h>

#include <utility>

namespace spheres {

namespace {

// Bounds the resize in parseFont, so a single page line with a large id cannot blow up the list.
constexpr std::size_t maxPages = 256;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\n' || c == '\r' || c == '\f';
}

// Control bytes other than whitespace never stand in a text descriptor.
bool isBinaryByte(char c) {
    // As a signed char, a byte from 0x80 up would be negative and pass for a control byte;
    // accented text must not be refused.
    const unsigned char byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && !isSpace(c)) || byte == 0x7F;
}

// The order matters: the signature is tested before the byte scan, which would also stop at its
// 0x03 but with a vaguer message. The empty test must precede the look at text[first], which needs
// a character there.
FontError classify(const std::string& text, std::string& message) {
    std::size_t first = 0;
    while (first < text.size() && isSpace(text[first])) {
        ++first;
    }
    if (text.compare(0, 4, "BMF\x03") == 0) {
        message = "the text is a binary BMFont descriptor, not the text form";
        return FontError::binary;
    }
    for (char c : text) {
        if (isBinaryByte(c)) {
            message = "the text holds bytes no text descriptor holds";
            return FontError::binary;
        }
    }
    if (first == text.size()) {
        message = "the text is empty";
        return FontError::empty;
    }
    if (text[first] == '<') {
        message = "the text is XML, not the text form of a BMFont descriptor";
        return FontError::xml;
    }
    return FontError::none;
}

// Splits a line into key=value pairs where a value in double quotes may hold spaces; the
// quotes are dropped.
std::vector<std::pair<std::string, std::string>> quotedPairs(const std::string& line) {
    // The line ' face="My Font" size=32' gives ("face", "My Font") and ("size", "32").
    std::vector<std::pair<std::string, std::string>> pairs;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isSpace(line[i])) {
            ++i;
        }
        std::string key;
        while (i < line.size() && !isSpace(line[i]) && line[i] != '=') {
            key += line[i++];
        }
        std::string value;
        if (i < line.size() && line[i] == '=') {
            ++i;
            if (i < line.size() && line[i] == '"') {
                // A quote that is never closed takes the rest of the line as its value.
                const std::size_t end = line.find('"', i + 1);
                const std::size_t stop = end == std::string::npos ? line.size() : end;
                value = line.substr(i + 1, stop - i - 1);
                i = end == std::string::npos ? stop : end + 1;
            } else {
                while (i < line.size() && !isSpace(line[i])) {
                    value += line[i++];
                }
            }
        }
        if (!key.empty()) {
            pairs.emplace_back(std::move(key), std::move(value));
        }
    }
    return pairs;
}

// The made-up key lets readKeyValue do the parsing, with its saturation and its 0 for a value
// without digits.
std::int16_t numberOf(const std::string& value) {
    return readKeyValue("n=" + value).value;
}

}  // namespace

FontFile parseFont(const std::string& text) {
    FontFile font;
    font.error = classify(text, font.errorMessage);
    if (!font.ok()) {
        return font;
    }
    bool hasCommon = false;
    TokenScanner lines(text, "\n");
    TokenScanner words;
    for (std::string line = lines.nextToken(); !line.empty(); line = lines.nextToken()) {
        words.setText(line);
        const std::string keyword = words.nextToken();
        hasCommon = hasCommon || keyword == "common";
        if (keyword != "info" && keyword != "page") {
            continue;
        }
        // Only whitespace can stand before the first word, so find hits the keyword itself and not
        // a later repetition.
        const std::string rest = line.substr(line.find(keyword) + keyword.size());
        // Stays -1 on a page line without an id, which the range test below then drops.
        int id = -1;
        std::string file;
        for (const auto& pair : quotedPairs(rest)) {
            if (keyword == "info" && pair.first == "face") {
                font.face = pair.second;
            } else if (keyword == "info" && pair.first == "size") {
                font.size = numberOf(pair.second);
            } else if (pair.first == "id") {
                id = numberOf(pair.second);
            } else if (pair.first == "file" || (pair.first == "data" && file.empty())) {
                // A non-empty "file" wins over "data" in either order.
                file = pair.second;
            }
        }
        if (keyword == "page" && id >= 0 && static_cast<std::size_t>(id) < maxPages) {
            // Ids may come in any order: id 2 first makes three entries, two of them empty until
            // their lines arrive.
            if (font.pages.size() <= static_cast<std::size_t>(id)) {
                font.pages.resize(static_cast<std::size_t>(id) + 1);
            }
            font.pages[static_cast<std::size_t>(id)] = file;
        }
    }
    if (!hasCommon) {
        // A fresh object drops the face, size and pages already gathered.
        FontFile refused;
        refused.error = FontError::notDescriptor;
        refused.errorMessage = "the text has no common line, so it is no BMFont text descriptor";
        return refused;
    }
    // classify has refused any NUL byte, so c_str() does not cut the text short, and the tables
    // are still empty, as readDescriptor requires.
    font.tables.readDescriptor(text.c_str());
    font.tables.computeTexCoords();
    return font;
}

// The null test is needed here because measureAdvance dereferences its argument at once.
int measureText(FontTables& tables, const char* text, float scaleX) {
    return text == nullptr ? 0 : scaledWidth(tables.measureAdvance(text), scaleX);
}

}  // namespace spheres
