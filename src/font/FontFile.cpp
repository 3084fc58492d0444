/*
 * Turns a BMFont text descriptor into tables and page names, and loads the BMP pages those names
 * point to. parseFont first refuses text of the wrong kind, then goes over the lines for the
 * quoted info and page values, and last hands the whole text to FontTables. loadFont reads the
 * descriptor file, passes it through parseFont and sends each page name to loadPage, which checks
 * the image against the parsed scaleW and scaleH, so the tables must be read before any page. The
 * first failure ends the work and is reported in the result's error and errorMessage, not thrown
 * by this code.
 */
#include <spheres/font/FontFile.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include <spheres/image/BmpReader.h>
#include <spheres/image/BmpRgba.h>

namespace spheres {

namespace {

constexpr std::size_t maxPages = 256;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\n' || c == '\r' || c == '\f';
}

// Control bytes other than whitespace never stand in a text descriptor.
bool isBinaryByte(char c) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the < 0x20 test; the
    // cast keeps accented or UTF-8 face names from counting as binary.
    const unsigned char byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && !isSpace(c)) || byte == 0x7F;
}

FontError classify(const std::string& text, std::string& message) {
    std::size_t first = 0;
    while (first < text.size() && isSpace(text[first])) {
        ++first;
    }
    // Tested before the byte loop, which would also refuse the 0x03 but with the less exact
    // message.
    if (text.compare(0, 4, "BMF\x03") == 0) {
        message = "the text is a binary BMFont descriptor, not the text form";
        return FontError::binary;
    }
    // A NUL byte is refused here too, which parseFont relies on when it passes the text on as a C
    // string.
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
                const std::size_t end = line.find('"', i + 1);
                // A quote that is never closed takes the rest of the line as its value.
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

// Borrows readKeyValue's rules by giving the value a dummy key: "70000" saturates to 32767 and
// "abc" gives 0.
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
    // Runs of newlines count as one delimiter, so blank lines are skipped and an empty token means
    // the text is used up.
    for (std::string line = lines.nextToken(); !line.empty(); line = lines.nextToken()) {
        words.setText(line);
        const std::string keyword = words.nextToken();
        hasCommon = hasCommon || keyword == "common";
        if (keyword != "info" && keyword != "page") {
            continue;
        }
        // The keyword is the line's first word, so find stops at that word and not at a later
        // repeat of it.
        const std::string rest = line.substr(line.find(keyword) + keyword.size());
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
                file = pair.second;
            }
        }
        // A page line without an id keeps -1 and is dropped; the upper bound limits how far an id
        // can grow the list.
        if (keyword == "page" && id >= 0 && static_cast<std::size_t>(id) < maxPages) {
            if (font.pages.size() <= static_cast<std::size_t>(id)) {
                // Ids may come in any order or with gaps: a lone id=2 gives three entries, with 0
                // and 1 empty. A repeated id keeps the last line's name.
                font.pages.resize(static_cast<std::size_t>(id) + 1);
            }
            font.pages[static_cast<std::size_t>(id)] = file;
        }
    }
    if (!hasCommon) {
        // A fresh result, so that a face or page names already gathered do not leave with the
        // error.
        FontFile refused;
        refused.error = FontError::notDescriptor;
        refused.errorMessage = "the text has no common line, so it is no BMFont text descriptor";
        return refused;
    }
    font.tables.readDescriptor(text.c_str());
    font.tables.computeTexCoords();
    return font;
}

int measureText(const FontTables& tables, std::string_view text, TextEncoding encoding,
                float scaleX) {
    return scaledWidth(tables.measureAdvance(text, encoding), scaleX);
}

int measureText(const FontTables& tables, const char* text, float scaleX) {
    // A string_view must not be built from a null pointer, so null is answered before the
    // conversion.
    return text == nullptr
               ? 0
               : measureText(tables, std::string_view(text), TextEncoding::latin1, scaleX);
}

// The views point into the pixel vectors of pages, so they hold only while this font lives and its
// pages are not changed.
std::vector<FontAtlas> LoadedFont::atlases() const {
    std::vector<FontAtlas> views;
    for (const FontPage& page : pages) {
        views.push_back(page.atlas());
    }
    return views;
}

namespace {

std::string sizeText(int width, int height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// One page file into `page`; false with `error` and `what` (the part of the message after the
// page's name) when it is refused.
bool loadPage(const std::string& path, const FontTables& tables, FontPage& page, FontError& error,
              std::string& what) {
    BmpReader reader;
    if (!reader.load(path)) {
        error = FontError::pageUnreadable;
        what = "cannot be read: " + reader.getErrorMessage();
        return false;
    }
    const int width = reader.getWidth();
    const int height = reader.getHeight();
    if (width != tables.scaleW || height != tables.scaleH) {
        error = FontError::pageSize;
        what = "is " + sizeText(width, height) + " pixels, not scaleW x scaleH, " +
               sizeText(tables.scaleW, tables.scaleH);
        return false;
    }
    page.width = width;
    page.height = height;
    // The sides passed the check against 16-bit scales, but 32767 x 32767 texels of 4 bytes is
    // 4294705156, beyond int; hence the product in size_t.
    const std::size_t texels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (reader.getBitCount() == 32) {
        // The fourth byte is the alpha, which the RGBA decoder sets to opaque for this layout.
        page.channels = 4;
        page.pixels.assign(reader.getPixelsRgb(), reader.getPixelsRgb() + texels * 4);
        return true;
    }
    if (reader.getBitCount() != 8) {
        error = FontError::pageFormat;
        what = "has " + std::to_string(reader.getBitCount()) +
               " bits per pixel; a page is 8-bit grey or 32-bit RGBA";
        return false;
    }
    // The grey of each index comes from the palette, which only the RGBA decoder applies.
    const RgbaImage rgba = loadBmpRgba(path);
    // The file is opened a second time here, so this read can fail although the first one
    // succeeded.
    if (!rgba.ok()) {
        error = FontError::pageUnreadable;
        what = "cannot be read: " + rgba.errorMessage;
        return false;
    }
    page.channels = 1;
    page.pixels.resize(texels);
    for (std::size_t i = 0; i < texels; ++i) {
        const std::uint8_t* texel = rgba.pixels.data() + 4 * i;
        // Tests the colours the pixels use, not the palette itself: a coloured entry that no pixel
        // refers to does no harm. A grey of (128, 128, 128) becomes coverage 128.
        if (texel[0] != texel[1] || texel[1] != texel[2]) {
            error = FontError::pageFormat;
            what = "has a palette that is not grey; an 8-bit page holds coverage as grey";
            // Size, channels and part of the pixels are already set, so the page is put back to
            // empty.
            page = FontPage();
            return false;
        }
        page.pixels[i] = texel[0];
    }
    return true;
}

}  // namespace

LoadedFont loadFont(const std::string& fntPath) {
    LoadedFont loaded;
    FontFile& font = loaded.font;
    // A folder opens on some systems and then reads as nothing; a FIFO could block the open.
    std::error_code ignored;
    std::ifstream file;
    // With the error_code form a missing path gives false instead of an exception, and the stream
    // then stays unopened.
    if (std::filesystem::is_regular_file(fntPath, ignored)) {
        file.open(fntPath, std::ios::binary);
    }
    std::ostringstream content;
    if (file) {
        content << file.rdbuf();
    }
    // is_open is needed because a stream that was never opened still tests as good. An empty file
    // passes this point and is refused by parseFont as empty.
    if (!file.is_open() || file.bad()) {
        font.error = FontError::unreadable;
        font.errorMessage = fntPath + ": cannot be read";
        return loaded;
    }
    font = parseFont(content.str());
    if (!font.ok()) {
        font.errorMessage = fntPath + ": " + font.errorMessage;
        return loaded;
    }
    if (font.pages.empty()) {
        font.error = FontError::pageMissing;
        font.errorMessage = fntPath + ": no page line names an atlas page";
        return loaded;
    }
    // For "fonts/a.fnt" this is "fonts"; for a bare "a.fnt" it is empty, and the page name is then
    // used as it stands.
    const std::filesystem::path folder = std::filesystem::path(fntPath).parent_path();
    // Pages are appended in id order and a gap ends the load, so a page's index in loaded.pages
    // equals its id.
    for (std::size_t id = 0; id < font.pages.size(); ++id) {
        const std::string pageName = "page " + std::to_string(id);
        if (font.pages[id].empty()) {
            font.error = FontError::pageMissing;
            font.errorMessage = fntPath + ": " + pageName + " has no page line with a file name";
            loaded.pages.clear();
            return loaded;
        }
        const std::string path = (folder / font.pages[id]).string();
        FontPage page;
        std::string what;
        // loadPage sets font.error through the reference, which makes ok() false; only the message
        // is put together here.
        if (!loadPage(path, font.tables, page, font.error, what)) {
            font.errorMessage = fntPath + ": " + pageName + " (" + path + ") " + what;
            loaded.pages.clear();
            return loaded;
        }
        loaded.pages.push_back(std::move(page));
    }
    return loaded;
}

}  // namespace spheres
