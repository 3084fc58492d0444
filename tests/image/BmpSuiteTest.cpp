// The public BMP Suite (good, questionable and bad files) through the reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <spheres/image/BmpReader.h>

using namespace spheres;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

const fs::path suiteDir = fs::path(SPHERES_SOURCE_DIR) / "tests" / "data" / "bmpsuite";

// The suite is part of the tree, so a missing folder is a broken checkout, not a reason to skip.
class BmpSuite : public testing::Test {
protected:
    // A fatal assertion in SetUp keeps the test body from running, so no test goes on to iterate
    // or read a missing folder. Only the g folder is looked for; q and b are taken to come with
    // it.
    void SetUp() override {
        ASSERT_TRUE(fs::is_directory(suiteDir / "g"))
            << "BMP Suite not found at " << suiteDir.string();
    }
};

// Binary mode keeps the bytes as stored, where a text stream on Windows would translate line
// endings and shift the offsets. A file that cannot be opened gives an empty vector.
Bytes readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Copies the pixels out, so the result stays valid when the same reader loads another file. The
// reader must hold an image.
Bytes pixelsOf(const BmpReader& reader) {
    return Bytes(reader.getPixels(), reader.getPixels() + reader.getDataSize());
}

// A failed load is reported but does not stop the test: the caller gets an empty vector and its
// comparison fails as well. The caller passes the reader in so that it can still ask for the size
// or the red-first copy afterwards.
Bytes load(const char* name, BmpReader& reader) {
    EXPECT_TRUE(reader.load((suiteDir / name).string()))
        << name << ": " << reader.getErrorMessage();
    return reader.getPixels() ? pixelsOf(reader) : Bytes();
}

// Every file either loads an image consistent with its header numbers or fails holding nothing.
TEST_F(BmpSuite, EveryFileLoadsOrFailsCleanly) {
    // Counted so that empty folders cannot let the test pass without checking a single file.
    int files = 0;
    for (const char* folder : {"g", "q", "b"}) {
        for (const auto& entry : fs::directory_iterator(suiteDir / folder)) {
            ++files;
            // A new reader for each file, so the null pointers and zero size expected after a
            // failure cannot be mixed up with an earlier image.
            BmpReader reader;
            const std::string name = entry.path().string();
            if (reader.load(name)) {
                EXPECT_EQ(reader.getErrorMessage(), "No error.") << name;
                // The size is that of packed rows without padding: 127 x 64 at 24 bits is 64 * 24
                // * 127 / 8 = 24384 bytes. The cast comes before the first multiplication, so the
                // product is formed in 64 bits.
                EXPECT_EQ(reader.getDataSize(), static_cast<long long>(reader.getHeight()) *
                                                    reader.getBitCount() * reader.getWidth() / 8)
                    << name;
                EXPECT_NE(reader.getPixels(), nullptr) << name;
                EXPECT_NE(reader.getPixelsRgb(), nullptr) << name;
            } else {
                EXPECT_NE(reader.getErrorMessage(), "No error.") << name;
                EXPECT_EQ(reader.getDataSize(), 0) << name;
                EXPECT_EQ(reader.getPixels(), nullptr) << name;
                EXPECT_EQ(reader.getPixelsRgb(), nullptr) << name;
            }
        }
    }
    EXPECT_GT(files, 0);
}

// The state expected of a reader after one load. Rows for rejected files have zero width, height
// and bit count, so the reader must not show numbers from a header it refused.
struct SuiteOutcome {
    const char* file;
    const char* message;  // "No error." for the files that load
    int width;
    int height;
    int bitCount;
};

TEST_F(BmpSuite, FilesGiveTheirOutcome) {
    const SuiteOutcome outcomes[] = {
        {"g/rgb24.bmp", "No error.", 127, 64, 24},
        {"g/rgb24pal.bmp", "No error.", 127, 64, 24},
        {"g/rgb32.bmp", "No error.", 127, 64, 32},
        {"g/rgb32bf.bmp", "No error.", 127, 64, 32},
        {"g/rgb16.bmp", "No error.", 127, 64, 16},
        {"g/rgb16-565.bmp", "No error.", 127, 64, 16},
        {"g/rgb16-565pal.bmp", "No error.", 127, 64, 16},
        {"g/pal8.bmp", "No error.", 127, 64, 8},
        {"g/pal8-0.bmp", "No error.", 127, 64, 8},
        {"g/pal8topdown.bmp", "No error.", 127, 64, 8},
        {"g/pal8rle.bmp", "No error.", 127, 64, 8},
        {"g/pal8nonsquare.bmp", "No error.", 127, 32, 8},
        {"g/pal8w124.bmp", "No error.", 124, 61, 8},
        {"g/pal8w125.bmp", "No error.", 125, 62, 8},
        {"g/pal8w126.bmp", "No error.", 126, 63, 8},
        // Larger info headers share the first 40 bytes' layout.
        {"g/pal8v4.bmp", "No error.", 127, 64, 8},
        {"g/pal8v5.bmp", "No error.", 127, 64, 8},
        {"b/rletopdown.bmp", "No error.", 127, 64, 8},
        {"g/pal1.bmp", "Unsupported format.", 0, 0, 0},
        {"g/pal4.bmp", "Unsupported format.", 0, 0, 0},
        {"g/pal4rle.bmp", "Unsupported format.", 0, 0, 0},
        // The 12-byte OS/2 header puts palette bytes where the bit count is read.
        {"g/pal8os2.bmp", "Unsupported format.", 0, 0, 0},
        {"q/rgb24jpeg.bmp", "Unsupported format.", 0, 0, 0},
        {"q/rgb32-111110.bmp", "Unsupported BI_BITFILEDS mode.", 0, 0, 0},
        {"q/rgba32abf.bmp", "Unsupported compression mode.", 0, 0, 0},
        {"b/reallybig.bmp", "Image size is invalid.", 0, 0, 0},
        {"b/shortfile.bmp", "Unsupported format.", 0, 0, 0},
        {"b/badbitcount.bmp", "BMP file is truncated.", 0, 0, 0},
    };
    for (const SuiteOutcome& outcome : outcomes) {
        BmpReader reader;
        // The returned bool is not needed, since the message compared next tells success from each
        // kind of failure.
        reader.load((suiteDir / outcome.file).string());
        EXPECT_EQ(reader.getErrorMessage(), outcome.message) << outcome.file;
        EXPECT_EQ(reader.getWidth(), outcome.width) << outcome.file;
        EXPECT_EQ(reader.getHeight(), outcome.height) << outcome.file;
        EXPECT_EQ(reader.getBitCount(), outcome.bitCount) << outcome.file;
        // One formula serves both outcomes: 62 * 8 * 125 / 8 = 7750 for pal8w125, and 0 for a
        // rejected file.
        EXPECT_EQ(reader.getDataSize(), outcome.height * outcome.bitCount * outcome.width / 8)
            << outcome.file;
    }
}

// The suite draws one picture in many encodings, so the decodings must agree with each other.
TEST_F(BmpSuite, EncodingsOfOnePictureAgree) {
    // Kept apart from the reader that is loaded again below, because its red-first copy is
    // compared later on.
    BmpReader rgb24Reader;
    const Bytes rgb24 = load("g/rgb24.bmp", rgb24Reader);
    BmpReader reader;
    EXPECT_EQ(load("g/rgb24pal.bmp", reader), rgb24);

    // 32-bit BI_RGB is the 24-bit picture plus a fourth byte; its red-first copy exchanges
    // the same channels as the 24-bit one.
    const Bytes rgb32 = load("g/rgb32.bmp", reader);
    // Fatal, since the loop below takes whole groups of four: 24384 / 3 * 4 = 32512 bytes. The
    // reader must still hold rgb32.bmp there, as its red-first copy is read with the same index.
    ASSERT_EQ(rgb32.size(), rgb24.size() / 3 * 4);
    Bytes withoutFourth;
    Bytes rgb32Rgb;
    for (std::size_t i = 0; i < rgb32.size(); i += 4) {
        withoutFourth.insert(withoutFourth.end(), {rgb32[i], rgb32[i + 1], rgb32[i + 2]});
        rgb32Rgb.insert(rgb32Rgb.end(), {reader.getPixelsRgb()[i], reader.getPixelsRgb()[i + 1],
                                         reader.getPixelsRgb()[i + 2]});
    }
    EXPECT_EQ(withoutFourth, rgb24);
    EXPECT_EQ(rgb32Rgb, Bytes(rgb24Reader.getPixelsRgb(),
                              rgb24Reader.getPixelsRgb() + rgb24Reader.getDataSize()));

    // At 8 bits a pixel is one byte, 8128 for 127 x 64, so these files are compared by stored
    // pixel value and their palettes play no part.
    const Bytes pal8 = load("g/pal8.bmp", reader);
    for (const char* same : {"g/pal8-0.bmp", "g/pal8topdown.bmp", "g/pal8rle.bmp", "g/pal8v4.bmp",
                             "g/pal8v5.bmp", "b/rletopdown.bmp"}) {
        EXPECT_EQ(load(same, reader), pal8) << same;
    }
    // Both calls use one reader and may run in either order, which is harmless because load
    // returns a separate copy each time.
    EXPECT_EQ(load("g/rgb16-565.bmp", reader), load("g/rgb16-565pal.bmp", reader));
}

// Rows of 124, 125 and 126 bytes carry 0, 3 and 2 padding bytes; bottom-up files store the
// picture's top row last.
TEST_F(BmpSuite, PaddedRowsComeOutPackedTopRowFirst) {
    for (const char* name : {"g/pal8w124.bmp", "g/pal8w125.bmp", "g/pal8w126.bmp", "g/rgb24.bmp",
                             "g/rgb16.bmp", "g/rgb32bf.bmp"}) {
        const Bytes file = readFile(suiteDir / name);
        BmpReader reader;
        const Bytes pixels = load(name, reader);
        // The pixel data offset is little-endian from byte 10 of the file header: bytes 54, 4, 0
        // give 54 + 4 * 256 = 1078. Its fourth byte is not read, so this holds for offsets below
        // 16 MiB.
        const std::size_t offset = file[10] | file[11] << 8 | file[12] << 16;
        const std::size_t rowBytes =
            static_cast<std::size_t>(reader.getWidth()) * reader.getBitCount() / 8;
        // Rounds up to a multiple of four: 125 becomes 128, 124 stays 124, and the 381 bytes of a
        // 127-pixel 24-bit row become 384.
        const std::size_t stride = (rowBytes + 3) / 4 * 4;
        const std::size_t rows = reader.getHeight();
        // Must hold before the rows are compared, since it keeps each range inside pixels.
        ASSERT_EQ(pixels.size(), rows * rowBytes) << name;
        for (std::size_t row = 0; row < rows; ++row) {
            // Row 0 of the result is the last stored row: with 64 rows of stride 384 it starts 63
            // * 384 = 24192 bytes past the offset. Only rowBytes are compared, so the padding may
            // hold anything.
            const auto stored = file.begin() + offset + (rows - 1 - row) * stride;
            ASSERT_TRUE(std::equal(stored, stored + rowBytes, pixels.begin() + row * rowBytes))
                << name << " row " << row;
        }
    }
}

}  // namespace
