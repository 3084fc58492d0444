// Fonts loaded from their files: the descriptor and its BMP pages, and each way a font on disk
// can be wrong.
#include <spheres/font/FontFile.h>

#include <gtest/gtest.h>

#include "BmpTestFile.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace spheres;

namespace {

namespace fs = std::filesystem;

// A bottom-up BMP of `bits` 8 (palette `palette`, 256 BGRX entries), 24 or 32 bits, every
// texel `texel` (its bytes as the file stores them).
std::string bmp(int width, int height, int bits, const std::string& texel,
                const std::string& palette = "") {
    // The texels are laid end to end with no row padding added here; a 4 x 2 image of 8 bits is 8
    // bytes.
    std::string pixels;
    for (int i = 0; i < width * height; ++i) {
        pixels += texel;
    }
    bmptest::BmpFile file = bmptest::uncompressed(width, height, static_cast<std::int16_t>(bits),
                                                  bmptest::Bytes(pixels.begin(), pixels.end()));
    file.palette.assign(palette.begin(), palette.end());
    // The count is fixed at 256, so a caller's palette must hold 256 * 4 = 1024 bytes.
    file.paletteEntries = palette.empty() ? 0 : 256;
    return file.bytes();
}

// Entry v has the value v in blue, green and red, so a texel's index is also its grey level: index
// 0x80 must load as 0x80.
std::string greyPalette() {
    std::string palette;
    for (int v = 0; v < 256; ++v) {
        palette += {static_cast<char>(v), static_cast<char>(v), static_cast<char>(v), '\0'};
    }
    return palette;
}

// A folder of its own for each test, so that runs side by side do not meet.
class LoadFont : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        // The random suffix keeps the folders of tests in separate processes apart.
        folder = fs::temp_directory_path() / ("spheres-load-font-" + std::to_string(random()));
        fs::create_directories(folder / "sub");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    std::string write(const std::string& name, const std::string& content) const {
        const fs::path path = folder / name;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before loadFont reads it.
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
    // A 4 x 2 font with one glyph and its pages as page lines name them.
    std::string font(const std::string& pageLines) const {
        // The descriptor lies in sub, so a page name resolves only if it is taken relative to the
        // descriptor's own folder. Pages must match the 4 x 2 of the common line. The pages=1
        // stays the same even when a test passes two page lines.
        return write("sub/font.fnt",
                     "info face=\"Test\" size=2\n"
                     "common lineHeight=3 base=2 scaleW=4 scaleH=2 pages=1\n" +
                         pageLines + "char id=65 x=0 y=0 width=2 height=2\n");
    }

    fs::path folder;
};

TEST_F(LoadFont, ReadsTheCommittedTestFont) {
    const LoadedFont loaded = loadFont(SPHERES_SOURCE_DIR "/tests/data/tiny-font/tiny.fnt");
    ASSERT_TRUE(loaded.ok()) << loaded.font.errorMessage;
    ASSERT_EQ(loaded.pages.size(), 1u);
    const FontPage& page = loaded.pages[0];
    EXPECT_EQ(page.width, loaded.font.tables.scaleW);
    EXPECT_EQ(page.height, loaded.font.tables.scaleH);
    EXPECT_EQ(page.channels, 1);
    // H's first column is ink from its top row down, its second column background.
    const Glyph& h = loaded.font.tables.glyphs.at('H');
    // One byte per texel, rows from the top down; this holds only because the page was just
    // checked to have one channel.
    const auto texel = [&](int x, int y) {
        return page.pixels[static_cast<std::size_t>(y * page.width + x)];
    };
    EXPECT_EQ(texel(h.x, h.y), 255);
    EXPECT_EQ(texel(h.x + 1, h.y), 0);
    ASSERT_EQ(loaded.atlases().size(), 1u);
    // An atlas points into the page's own pixels and holds no copy, so it is usable only as long
    // as the LoadedFont it came from keeps them.
    EXPECT_EQ(loaded.atlases()[0].pixels, page.pixels.data());
}

TEST_F(LoadFont, GreyAndRgbaPagesFromTheDescriptorsFolder) {
    // All 8 texels use palette index 0x80. Because the palette is grey, the page is expected as
    // one channel of 8 bytes and not as colour.
    write("sub/grey.bmp", bmp(4, 2, 8, std::string(1, '\x80'), greyPalette()));
    write("sub/rgba.bmp", bmp(4, 2, 32, "\x10\x20\x30\x40"));  // blue, green, red, alpha
    const LoadedFont loaded =
        loadFont(font("page id=0 file=\"grey.bmp\"\npage id=1 file=\"rgba.bmp\"\n"));
    ASSERT_TRUE(loaded.ok()) << loaded.font.errorMessage;
    ASSERT_EQ(loaded.pages.size(), 2u);
    EXPECT_EQ(loaded.pages[0].channels, 1);
    EXPECT_EQ(loaded.pages[0].pixels, std::vector<unsigned char>(8, 0x80));
    EXPECT_EQ(loaded.pages[1].channels, 4);
    ASSERT_EQ(loaded.pages[1].pixels.size(), 32u);
    // The file stores blue, green, red, alpha, while the loaded page is red, green, blue, alpha:
    // 10 20 30 40 becomes 30 20 10 40.
    EXPECT_EQ(std::vector<unsigned char>(loaded.pages[1].pixels.begin(),
                                         loaded.pages[1].pixels.begin() + 4),
              (std::vector<unsigned char>{0x30, 0x20, 0x10, 0x40}));
    EXPECT_EQ(loaded.font.face, "Test");
}

TEST_F(LoadFont, RefusesWithTheFileThePageAndTheFault) {
    // The message is checked by fragments, so its wording may change as long as it still names the
    // file, page or fault listed here.
    struct Case {
        const char* name;
        std::string pageLines;
        std::string pageFile;  // written as sub/page.bmp when not empty
        FontError error;
        std::vector<std::string> said;  // each in the message
    };
    const std::string grey = greyPalette();
    std::string reddish = grey;
    // A palette entry is four bytes in the order blue, green, red and a filler, so red of entry 9
    // is at 4 * 9 + 2 = 38.
    reddish[4 * 9 + 2] = '\x7f';  // entry 9 has more red than green and blue
    const std::string page0 = "page id=0 file=page.bmp\n";
    // Each case has one fault. PageIdWithoutLine comes with a good bitmap, so only the absent line
    // for page 0 can cause the refusal; the narrow and tall pages are off by one in a single
    // dimension; and the coloured palette's texels use the reddish entry itself.
    const Case cases[] = {
        {"NoPageLine", "", "", FontError::pageMissing, {"font.fnt", "no page line"}},
        {"PageIdWithoutLine",
         "page id=1 file=page.bmp\n",
         bmp(4, 2, 8, "\x01", grey),
         FontError::pageMissing,
         {"font.fnt", "page 0"}},
        {"MissingPageFile",
         page0,
         "",
         FontError::pageUnreadable,
         {"font.fnt", "page 0", "page.bmp", "cannot be read"}},
        {"NotABmp", page0, "P6\n4 2\n255\n", FontError::pageUnreadable, {"page.bmp"}},
        {"NarrowPage",
         page0,
         bmp(3, 2, 8, "\x01", grey),
         FontError::pageSize,
         {"page 0", "page.bmp", "3 x 2", "4 x 2"}},
        {"TallPage", page0, bmp(4, 3, 8, "\x01", grey), FontError::pageSize, {"4 x 3"}},
        {"TwentyFourBits",
         page0,
         bmp(4, 2, 24, "\x01\x02\x03"),
         FontError::pageFormat,
         {"page 0", "24 bits"}},
        {"ColouredPalette",
         page0,
         bmp(4, 2, 8, "\x09", reddish),
         FontError::pageFormat,
         {"page 0", "not grey"}},
    };
    for (const Case& c : cases) {
        const fs::path pagePath = folder / "sub/page.bmp";
        std::error_code ignored;
        // The cases share one folder. Without this, MissingPageFile would find the good bitmap
        // left by the case before it and load.
        fs::remove(pagePath, ignored);
        if (!c.pageFile.empty()) {
            write("sub/page.bmp", c.pageFile);
        }
        const LoadedFont loaded = loadFont(font(c.pageLines));
        EXPECT_EQ(loaded.font.error, c.error) << c.name << ": " << loaded.font.errorMessage;
        // A font that is refused hands out no pages, not even those read before the fault.
        EXPECT_TRUE(loaded.pages.empty()) << c.name;
        for (const std::string& part : c.said) {
            EXPECT_NE(loaded.font.errorMessage.find(part), std::string::npos)
                << c.name << ": \"" << loaded.font.errorMessage << "\" lacks \"" << part << '"';
        }
    }
}

TEST_F(LoadFont, RefusesADescriptorThatCannotBeRead) {
    // The second path is a folder. Some systems let a folder be opened as a file and fail only at
    // the read, so a check of the open alone would not be enough.
    for (const fs::path& path : {folder / "none.fnt", folder / "sub"}) {
        const LoadedFont loaded = loadFont(path.string());
        EXPECT_EQ(loaded.font.error, FontError::unreadable) << path;
        EXPECT_NE(loaded.font.errorMessage.find(path.string()), std::string::npos);
    }
    const LoadedFont xml = loadFont(write("x.fnt", "<?xml version=\"1.0\"?><font/>"));
    EXPECT_EQ(xml.font.error, FontError::xml);
    // parseFont sees only the text and cannot know the file's name, so loadFont has to put it in
    // front of the parser's message.
    EXPECT_NE(xml.font.errorMessage.find("x.fnt: "), std::string::npos);
}

}  // namespace
