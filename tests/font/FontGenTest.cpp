/*
 * Runs the font generator as a separate process and checks the embedded font from two sides. The
 * generator's output must equal the committed source byte for byte, and each glyph drawn from the
 * parsed tables must match the bitmap that FreeType loads from the source font. The failure cases
 * look at the exit status and, for a missing font, at whether an output file was left behind. Runs
 * that may write a file do so in a ScratchFolder. The paths to the generator, the source font and
 * the source tree come from macros that must be defined when this is compiled.
 */
#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>  // mkdtemp (POSIX)

#include "CpuText.h"

using namespace spheres;

namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends as they are, so the comparison is byte for byte. A file that cannot
// be opened reads as an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The arguments go to the shell as they stand: callers quote their own paths and may append
// redirections. The result is only ever compared with 0, which means success.
int runFontgen(const std::string& arguments) {
    const std::string command = std::string("'") + FONTGEN_PATH + "' " + arguments + " >/dev/null";
    return std::system(command.c_str());
}

// A new folder of its own (mkdtemp), so that two runs at once, or another user's run, never
// write into each other's; removed with everything in it at the end of the test.
class ScratchFolder {
public:
    ScratchFolder() {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer. If it
        // fails, path_ stays empty, and the tests check for that before use.
        std::string pattern = (fs::path(::testing::TempDir()) / "fontgen_test_XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    // A copy would delete the same folder a second time, perhaps while the other object still uses
    // it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        // The error_code overload reports instead of throwing; an exception leaving a destructor
        // would end the whole test program.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

TEST(FontGen, ReproducesTheCommittedFont) {
    const ScratchFolder scratch;
    ASSERT_FALSE(scratch.path().empty()) << "no scratch folder in " << ::testing::TempDir();
    const fs::path output = scratch.path() / "EmbeddedFont.cpp";
    ASSERT_EQ(runFontgen("'" + output.string() + "' '" SPHERES_SOURCE_FONT "'"), 0);
    const std::string generated = readFile(output);
    const std::string committed =
        readFile(fs::path(SPHERES_SOURCE_DIR) / "src" / "font" / "EmbeddedFont.cpp");
    if (generated != committed) {
        std::istringstream a(generated);
        std::istringstream b(committed);
        std::string lineA;
        std::string lineB;
        int number = 1;
        while (std::getline(a, lineA) && std::getline(b, lineB) && lineA == lineB) {
            ++number;
        }
        FAIL() << "src/font/EmbeddedFont.cpp differs from the generator's output at line " << number
               << " (run `make font`):\n  generated: " << lineA << "\n  committed: " << lineB;
    }
}

TEST(FontGen, FailsWithoutWritingForAMissingFont) {
    const ScratchFolder scratch;
    ASSERT_FALSE(scratch.path().empty()) << "no scratch folder in " << ::testing::TempDir();
    const fs::path output = scratch.path() / "EmbeddedFont.cpp";
    EXPECT_NE(runFontgen("'" + output.string() + "' /nonexistent/10x20.pcf.gz 2>/dev/null"), 0);
    EXPECT_FALSE(fs::exists(output));
}

TEST(FontGen, FailsForAnUnwritableOutput) {
    EXPECT_NE(runFontgen("/nonexistent/folder/EmbeddedFont.cpp 2>/dev/null"), 0);
}

// Each glyph drawn from the atlas into its 10 x 20 cell must show the source font's own
// 10 x 20 cell, which has its baseline one row lower (16 rows above it, 4 below).
class SourceFont : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(FT_Init_FreeType(&library), 0);
        ASSERT_EQ(FT_New_Face(library, SPHERES_SOURCE_FONT, 0, &face), 0);
        // Selects the font's first fixed bitmap size; a size must be active before characters can
        // be loaded.
        ASSERT_EQ(FT_Select_Size(face, 0), 0);
    }
    void TearDown() override {
        // TearDown also runs after a failed SetUp, when face may still be null. The face goes
        // before the library, because FT_Done_FreeType destroys the faces it still owns.
        if (face != nullptr) {
            FT_Done_Face(face);
        }
        FT_Done_FreeType(library);
    }

    // The cell as rows of '#' and '.', top row first.
    std::vector<std::string> sourceCell(int id) {
        std::vector<std::string> rows(20, std::string(10, '.'));
        EXPECT_EQ(
            FT_Load_Char(face, static_cast<FT_ULong>(id), FT_LOAD_RENDER | FT_LOAD_MONOCHROME), 0);
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        // Rows are copied from the top of the cell without an offset, which is right only if the
        // bitmap starts 16 rows above the baseline and at column 0.
        EXPECT_EQ(face->glyph->bitmap_top, 16);
        EXPECT_EQ(face->glyph->bitmap_left, 0);
        for (unsigned row = 0; row < bitmap.rows && row < 20; ++row) {
            for (unsigned column = 0; column < bitmap.width && column < 10; ++column) {
                // Monochrome bitmaps pack eight pixels into a byte, leftmost in the highest bit,
                // and pitch is the byte step between rows. Column 9 is in the row's second byte,
                // shifted right by 7 - 1 = 6.
                const unsigned char byte = bitmap.buffer[row * bitmap.pitch + column / 8];
                if ((byte >> (7 - column % 8)) & 1) {
                    rows[row][column] = '#';
                }
            }
        }
        return rows;
    }

    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// The rows follow the size of the drawn image, so a cell that is not 10 x 20 fails the comparison
// too.
std::vector<std::string> drawnCell(const FontTables& tables, int id) {
    const CoverageImage cell = drawLine(tables, std::string(1, static_cast<char>(id)));
    std::vector<std::string> rows;
    for (int y = 0; y < cell.height; ++y) {
        std::string row;
        for (int x = 0; x < cell.width; ++x) {
            row += cell.at(x, y) ? '#' : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

TEST_F(SourceFont, EveryGlyphIsDrawnAsTheSourceFontDrawsIt) {
    const FontTables tables = parsedEmbeddedFont();
    for (const auto& entry : tables.glyphs) {
        const int id = entry.first;
        std::vector<std::string> expected = sourceCell(id);
        if (id == 197) {
            // One of the ring's two identical middle rows gives way to fit under the top.
            ASSERT_EQ(expected[1], expected[2]);
            // Row 0 stays because this glyph has ink there; dropping one of the equal rows moves
            // the rest up by one and loses no shape.
            expected.erase(expected.begin() + 2);
        } else {
            // The top row is dropped to move the baseline up, so it must be blank or ink would
            // vanish unnoticed. The blank row added at the bottom below brings the cell back to 20
            // rows.
            ASSERT_EQ(expected[0], std::string(10, '.')) << "glyph " << id;
            expected.erase(expected.begin());
        }
        expected.push_back(std::string(10, '.'));
        EXPECT_EQ(drawnCell(tables, id), expected) << "glyph " << id;
    }
}

}  // namespace
