/*
 * Feeds small BMP files built in memory to BmpReader and compares sizes, pixels, errors and
 * messages with values written out by hand. A file description starts at image() or threeByTwo(),
 * may pass through helpers that change one property of their copy, and is turned into bytes just
 * before loading. Tables of such files drive the parameterized tests, and the tables of accepted,
 * refused and size-limited files go through both loadBytes and the memory overload, so the two
 * must agree. Single tests cover what needs its own setup: broken streams, pipes and folders,
 * codes split across chunks, and one reader used several times. flipVertical is tested directly on
 * plain arrays.
 */
#include <spheres/image/BmpReader.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "BmpTestFile.h"

using namespace spheres;

using bmptest::BmpFile;
using bmptest::Bytes;
using bmptest::loadBytes;
using spheres::BmpError;
using spheres::bmpErrorMessage;

namespace {

// Copies the image out so that it can be compared by value. A reader without an image gives an
// empty array instead of a read through null, so a missing image shows up as a plain mismatch.
Bytes pixelsOf(const BmpReader& reader) {
    const unsigned char* data = reader.getPixels();
    return data ? Bytes(data, data + reader.getDataSize()) : Bytes();
}

// The length is passed along because BMP data is full of zero bytes and cannot be measured as a C
// string. An empty string still gives a non-null pointer here; the null pointer has its own tests
// below.
bool loadFromMemory(BmpReader& reader, const std::string& bytes) {
    return reader.load(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Uses the same length as pixelsOf: exchanging red and blue moves bytes within a pixel but does
// not change their number.
Bytes pixelsRgbOf(const BmpReader& reader) {
    const unsigned char* data = reader.getPixelsRgb();
    return data ? Bytes(data, data + reader.getDataSize()) : Bytes();
}

// The state of a reader that holds no image, either because it is new or because its last load
// failed. Both pixel pointers must be null as well as the sizes zero, so a caller can test any one
// of them.
void expectEmpty(const BmpReader& reader) {
    EXPECT_EQ(reader.getWidth(), 0);
    EXPECT_EQ(reader.getHeight(), 0);
    EXPECT_EQ(reader.getBitCount(), 0);
    EXPECT_EQ(reader.getDataSize(), 0);
    EXPECT_EQ(reader.getPixels(), nullptr);
    EXPECT_EQ(reader.getPixelsRgb(), nullptr);
}

// pixelData is what the file stores, so the caller supplies the row padding and the row order:
// bottom row first for a positive height, top row first for a negative one. Nothing is checked
// here, which lets the refused cases claim sizes that their data does not match.
BmpFile image(std::int32_t width, std::int32_t height, std::int16_t bitCount, Bytes pixelData) {
    BmpFile file;
    file.width = width;
    file.height = height;
    file.bitCount = bitCount;
    file.pixelData = std::move(pixelData);
    return file;
}

// The file comes in by value, so a shared base such as the good file in refusedCases() stays
// unchanged. With no masks given, none are set, and a reader that looks for them under compression
// 3 finds pixel data in their place.
BmpFile withCompression(BmpFile file, std::uint32_t compression,
                        std::vector<std::uint32_t> masks = {}) {
    file.compression = compression;
    file.masks = std::move(masks);
    return file;
}

// The entries lie between the header and the pixels at 4 bytes each, so 4 entries move the pixels
// 16 bytes back. A reader that started right after the header would return palette bytes.
BmpFile withPalette(BmpFile file, int entries) {
    file.paletteEntries = entries;
    return file;
}

BmpFile withSignature(BmpFile file, std::string signature) {
    file.signature = std::move(signature);
    return file;
}

// The wide type lets the largest 32-bit offset, 0xFFFFFFFF, be passed as a positive number.
BmpFile withPixelOffset(BmpFile file, long long offset) {
    file.pixelOffset = offset;
    return file;
}

// Limits the finished file rather than the pixel data, so the cut can fall inside the header. A
// length of 33, for example, ends one byte short of the compression field, which takes bytes 30 to
// 33.
BmpFile cutTo(BmpFile file, std::size_t length) {
    file.length = length;
    return file;
}

// Two rows of three 24-bit pixels, each stored row padded from 9 to 12 bytes; the file stores
// the bottom row (1..9) first.
BmpFile threeByTwo() {
    // Loaded, the image has 2 * 3 * 3 = 18 bytes, while the file stores 24. The 0xEE filler
    // appears in no pixel, so padding that leaks into the result is seen.
    return image(3, 2, 24, {1,  2,  3,  4,  5,  6,  7,  8,  9,  0xEE, 0xEE, 0xEE,  //
                            11, 12, 13, 14, 15, 16, 17, 18, 19, 0xEE, 0xEE, 0xEE});
}

// Codes come in pairs: {0x02, 0xAA} is two pixels of 0xAA. A zero first byte escapes: 0 ends a
// line, 1 ends the bitmap, 2 is a delta with two more bytes, and 3 or more is that many literal
// bytes, padded to an even count.
BmpFile rle8(std::int32_t width, std::int32_t height, Bytes codes) {
    return withCompression(withPalette(image(width, height, 8, std::move(codes)), 2), 1);
}

// --- Accepted variants ---

struct AcceptedCase {
    // Becomes part of the test's name, so it must be unique within its table and hold just
    // letters, digits and underscores; GoogleTest rejects other names when it registers the tests.
    // The same holds for the other tables.
    const char* name;
    BmpFile file;
    int width;
    // Positive for top-down files too: topDown24NotFlipped has -2 in its header and expects 2.
    int height;
    int bitCount;
    // Rows as the reader returns them: top row first, without padding, in the byte order of the
    // file.
    Bytes pixels;
    // Differs from pixels for 24 and 32 bits, where the first and third byte of a pixel change
    // places and a fourth stays put. For 8 and 16 bits it is the same as pixels.
    Bytes pixelsRgb;
};

// Test names and failures show the case name instead of its bytes.
void PrintTo(const AcceptedCase& c, std::ostream* os) {
    *os << c.name;
}

// In bottomUp24WithPadding the file holds 1..9 and then 11..19; the flip puts 11..19 first and the
// exchange turns 11, 12, 13 into 13, 12, 11. In rle8EveryCode the end-of-line and delta codes add
// no output, so 2 + 3 + 4 + 3 bytes fill the 4 x 3 image without a gap. Cut into rows of four,
// that is AA AA 01 02, 03 04 05 06 and 07 BB BB BB, which the flip then reverses.
std::vector<AcceptedCase> acceptedCases() {
    return {
        {"bottomUp24WithPadding",
         threeByTwo(),
         3,
         2,
         24,
         {11, 12, 13, 14, 15, 16, 17, 18, 19, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         {13, 12, 11, 16, 15, 14, 19, 18, 17, 3, 2, 1, 6, 5, 4, 9, 8, 7}},
        {"topDown24NotFlipped",
         image(2, -2, 24, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}),
         2,
         2,
         24,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}},
        {"raw8BitValuesPaletteSkipped",
         withPalette(image(3, 3, 8, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0}), 4),
         3,
         3,
         8,
         {7, 8, 9, 4, 5, 6, 1, 2, 3},
         {7, 8, 9, 4, 5, 6, 1, 2, 3}},
        {"plain16BitOddRowsKeepMiddle",
         image(1, 3, 16, {1, 2, 0, 0, 3, 4, 0, 0, 5, 6, 0, 0}),
         1,
         3,
         16,
         {5, 6, 3, 4, 1, 2},
         {5, 6, 3, 4, 1, 2}},
        {"bitFields16Bit565",
         withCompression(image(2, 1, 16, {0x1F, 0xF8, 0xE0, 0x07}), 3, {0xF800, 0x07E0, 0x001F, 0}),
         2,
         1,
         16,
         {0x1F, 0xF8, 0xE0, 0x07},
         {0x1F, 0xF8, 0xE0, 0x07}},
        // The masks name R, G, B, A from the low byte up, yet the bytes are taken as B, G, R, A.
        {"bitFields32BitAlphaMasksIgnored",
         withCompression(image(1, 2, 32, {1, 2, 3, 4, 5, 6, 7, 8}), 3,
                         {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}),
         1,
         2,
         32,
         {5, 6, 7, 8, 1, 2, 3, 4},
         {7, 6, 5, 8, 3, 2, 1, 4}},
        {"plain32Bit",
         image(2, 1, 32, {1, 2, 3, 4, 5, 6, 7, 8}),
         2,
         1,
         32,
         {1, 2, 3, 4, 5, 6, 7, 8},
         {3, 2, 1, 4, 7, 6, 5, 8}},
        // 58 bytes, shorter than the 70 header bytes: the mask words past the end read as zero.
        {"onePixelIn58Bytes", image(1, 1, 24, {1, 2, 3, 0}), 1, 1, 24, {1, 2, 3}, {3, 2, 1}},
        // Here the first mask word is the pixel and padding, the others lie past the end.
        {"bitFieldsWithMasksCutOff",
         withCompression(image(1, 1, 16, {0x12, 0x34, 0, 0}), 3),
         1,
         1,
         16,
         {0x12, 0x34},
         {0x12, 0x34}},
        // Output in order: AA AA | 01 02 03 | (end of line) | 04 05 06 07 | (delta) | BB BB BB.
        // The bytes after the end-of-bitmap code are never decoded.
        {"rle8EveryCode",
         rle8(4, 3, {0x02, 0xAA, 0x00, 0x03, 0x01, 0x02, 0x03, 0x00, 0x00, 0x00, 0x00, 0x04, 0x04,
                     0x05, 0x06, 0x07, 0x00, 0x02, 0x05, 0x05, 0x03, 0xBB, 0x00, 0x01, 0x05, 0xCC}),
         4,
         3,
         8,
         {0x07, 0xBB, 0xBB, 0xBB, 0x03, 0x04, 0x05, 0x06, 0xAA, 0xAA, 0x01, 0x02},
         {0x07, 0xBB, 0xBB, 0xBB, 0x03, 0x04, 0x05, 0x06, 0xAA, 0xAA, 0x01, 0x02}},
        {"rle8TopDownNotFlipped",
         rle8(2, -2, {0x02, 0x01, 0x02, 0x02, 0x00, 0x01}),
         2,
         2,
         8,
         {1, 1, 2, 2},
         {1, 1, 2, 2}},
        // Run-length data is decoded as 8-bit runs whatever the bit count; the 24-bit exchange
        // still applies.
        {"rle8Under24BitHeader",
         withCompression(image(1, 1, 24, {0x00, 0x03, 0x01, 0x02, 0x03, 0x00, 0x00, 0x01}), 1),
         1,
         1,
         24,
         {1, 2, 3},
         {3, 2, 1}},
    };
}

class AcceptedVariant : public testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedVariant, DecodesToPackedTopDownRows) {
    const AcceptedCase& c = GetParam();
    BmpReader reader;
    // Stops here on a failed load, since the comparisons below would merely repeat the failure;
    // the reader's message tells why.
    ASSERT_TRUE(loadBytes(reader, c.file.bytes())) << reader.getErrorMessage();
    EXPECT_EQ(reader.getErrorMessage(), "No error.");
    EXPECT_EQ(reader.getWidth(), c.width);
    EXPECT_EQ(reader.getHeight(), c.height);
    EXPECT_EQ(reader.getBitCount(), c.bitCount);
    EXPECT_EQ(reader.getDataSize(), static_cast<int>(c.pixels.size()));
    EXPECT_EQ(pixelsOf(reader), c.pixels);
    EXPECT_EQ(pixelsRgbOf(reader), c.pixelsRgb);
    EXPECT_EQ(reader.getError(), BmpError::none);

    // A fresh reader, so pixels left from the first load cannot stand in for those of the second.
    BmpReader fromMemory;
    ASSERT_TRUE(loadFromMemory(fromMemory, c.file.bytes())) << fromMemory.getErrorMessage();
    EXPECT_EQ(pixelsOf(fromMemory), c.pixels);
    EXPECT_EQ(pixelsRgbOf(fromMemory), c.pixelsRgb);
}

INSTANTIATE_TEST_SUITE_P(BmpReader, AcceptedVariant, testing::ValuesIn(acceptedCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Refused files ---

struct RefusedCase {
    const char* name;
    // Finished bytes rather than a BmpFile, because some cases, such as an empty file or a lone
    // "B", are too short to be described as one.
    std::string bytes;
    // The exact text. Where a file breaks two rules, it also tells which check has to come first.
    const char* message;
};

// Test names and failures show the case name instead of its bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

// In the order red, green, blue, alpha. Eight bits is the widest mask that loads:
// bitFields32BitAlphaMasksIgnored has four such masks and is accepted, while nine bits are
// refused.
const std::vector<std::uint32_t> eightBitMasks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};

// Widens one mask to the nine bits of 0x1FF and leaves the other three valid, so a refusal can
// come from that mask alone. The index runs from 0 to 3 and is not checked.
std::vector<std::uint32_t> masksWithNineBitsAt(int index) {
    std::vector<std::uint32_t> masks = eightBitMasks;
    masks[index] = 0x1FF;
    return masks;
}

std::vector<RefusedCase> refusedCases() {
    // Loads as it stands, so an entry derived from it is refused for what the entry changed.
    const BmpFile good = threeByTwo();
    // Some entries are wrong in two ways to pin the order of checks: masksBeforeImageSize has a
    // zero width too, yet must report the masks. The sizes sit at the edges. 60000 * 60000 * 3 is
    // 10.8 billion bytes; 65536 * 32768 is 2^31, one more than a signed 32-bit size holds; and
    // INT32_MAX * INT32_MAX * 4095 would wrap even in 64 bits, so a check made after multiplying
    // could be fooled.
    return {
        // The five failures of the format checks, in their order of testing.
        {"firstSignatureByte", withSignature(good, "XM").bytes(), "Magic ID is invalid."},
        {"secondSignatureByte", withSignature(good, "BX").bytes(), "Magic ID is invalid."},
        {"lowerCaseSignature", withSignature(good, "bm").bytes(), "Magic ID is invalid."},
        {"badSignatureBeforeBitCount", withSignature(image(1, 1, 1, {0, 0, 0, 0}), "MB").bytes(),
         "Magic ID is invalid."},
        {"badSignatureInShortFile", cutTo(withSignature(good, "PK"), 20).bytes(),
         "Magic ID is invalid."},
        {"oneBit", image(8, 1, 1, {0xFF, 0, 0, 0}).bytes(), "Unsupported format."},
        {"fourBit", image(2, 1, 4, {0x12, 0, 0, 0}).bytes(), "Unsupported format."},
        {"fourBitRunLength", withCompression(image(2, 1, 4, {0x02, 0x12, 0, 1}), 2).bytes(),
         "Unsupported format."},
        {"zeroBits", image(1, 1, 0, {0, 0, 0, 0}).bytes(), "Unsupported format."},
        {"sevenBits", image(1, 1, 7, {0, 0, 0, 0}).bytes(), "Unsupported format."},
        {"negativeBitCount", image(1, 1, -32, {0, 0, 0, 0}).bytes(), "Unsupported format."},
        {"bitCountBeforeMasks",
         withCompression(image(2, 1, 4, {0, 0, 0, 0}), 3, masksWithNineBitsAt(0)).bytes(),
         "Unsupported format."},
        {"redMaskNineBits", withCompression(good, 3, masksWithNineBitsAt(0)).bytes(),
         "Unsupported BI_BITFILEDS mode."},
        {"greenMaskNineBits", withCompression(good, 3, masksWithNineBitsAt(1)).bytes(),
         "Unsupported BI_BITFILEDS mode."},
        {"blueMaskNineBits", withCompression(good, 3, masksWithNineBitsAt(2)).bytes(),
         "Unsupported BI_BITFILEDS mode."},
        {"alphaMaskNineBits", withCompression(good, 3, masksWithNineBitsAt(3)).bytes(),
         "Unsupported BI_BITFILEDS mode."},
        {"masksBeforeImageSize",
         withCompression(image(0, 1, 32, {}), 3, {0xFFFFFFFF, 0, 0, 0}).bytes(),
         "Unsupported BI_BITFILEDS mode."},
        {"rle4Under8Bits", withCompression(image(2, 1, 8, {0x02, 0x12, 0, 1}), 2).bytes(),
         "Unsupported compression mode."},
        {"jpeg", withCompression(good, 4).bytes(), "Unsupported compression mode."},
        {"masksOnlyForBitFields", withCompression(good, 6, masksWithNineBitsAt(0)).bytes(),
         "Unsupported compression mode."},
        {"compressionHighBit", withCompression(good, 0x80000000u).bytes(),
         "Unsupported compression mode."},

        // Header cut short before a field that a check needs.
        {"empty", "", "BMP file is truncated."},
        {"oneByte", "B", "BMP file is truncated."},
        {"signatureOnly", "BM", "BMP file is truncated."},
        {"cutBeforeBitCount", cutTo(good, 29).bytes(), "BMP file is truncated."},
        {"cutInCompression", cutTo(good, 33).bytes(), "BMP file is truncated."},
        {"cutFourBitStillUnsupported", cutTo(image(2, 1, 4, {}), 30).bytes(),
         "Unsupported format."},

        // Sizes that make no sense, or do not fit the 32-bit data size.
        {"zeroWidth", image(0, 2, 24, {0, 0, 0, 0}).bytes(), "Image size is invalid."},
        {"negativeWidth", image(-3, 2, 24, Bytes(24)).bytes(), "Image size is invalid."},
        {"zeroHeight", image(3, 0, 24, Bytes(24)).bytes(), "Image size is invalid."},
        {"mostNegativeHeight", image(3, INT32_MIN, 24, Bytes(24)).bytes(),
         "Image size is invalid."},
        {"dataSizeOverflowsIn100Bytes", image(60000, 60000, 24, Bytes(46)).bytes(),
         "Image size is invalid."},
        {"dataSizeTwoToThe31", image(65536, -32768, 8, Bytes(46)).bytes(),
         "Image size is invalid."},
        {"productOverflows64Bits", image(INT32_MAX, INT32_MAX, 32760, Bytes(46)).bytes(),
         "Image size is invalid."},
        {"runLengthSizeOverflows", withCompression(image(60000, 60000, 8, {0, 1}), 1).bytes(),
         "Image size is invalid."},

        // Pixel data that the file does not hold.
        {"offsetPastEnd", withPixelOffset(good, 1000).bytes(), "Pixel data offset is invalid."},
        {"offsetFarPastEnd", withPixelOffset(good, 0xFFFFFFFFu).bytes(),
         "Pixel data offset is invalid."},
        {"lastPaddingByteMissing", cutTo(good, good.bytes().size() - 1).bytes(),
         "BMP file is truncated."},
        {"noPixelData", image(1, 1, 24, {}).bytes(), "BMP file is truncated."},
        {"largestDataSizeIn100Bytes", image(INT32_MAX, 1, 8, Bytes(46)).bytes(),
         "BMP file is truncated."},
        {"huge8BitIn100Bytes", image(40000, 40000, 8, Bytes(46)).bytes(), "BMP file is truncated."},
        // Pixels that are no whole number of bytes cannot be packed into byte rows.
        {"twelveBits", image(3, 2, 12, Bytes(8)).bytes(), "Unsupported format."},
        {"twentyBits", image(1, 1, 20, Bytes(4)).bytes(), "Unsupported format."},
        {"fortyOneBitsRunLength", withCompression(image(1, 1, 41, {0, 1}), 1).bytes(),
         "Unsupported format."},
        {"runLengthClaimsMoreThanDataCanHold",
         withCompression(image(40000, 40000, 8, Bytes(46, 0xFF)), 1).bytes(),
         "BMP file is truncated."},
        // 4 code bytes describe at most 2 * 255 bytes.
        {"runLengthJustTooLong", withCompression(image(511, 1, 8, {0xFF, 1, 0xFF, 1}), 1).bytes(),
         "BMP file is truncated."},
    };
}

class RefusedFile : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedFile, FailsWithItsMessageAndHoldsNoImage) {
    const RefusedCase& c = GetParam();
    BmpReader reader;
    EXPECT_FALSE(loadBytes(reader, c.bytes));
    EXPECT_EQ(reader.getErrorMessage(), c.message);
    // Ties the code to the text, so a caller may use either one.
    EXPECT_EQ(bmpErrorMessage(reader.getError()), reader.getErrorMessage());
    expectEmpty(reader);

    BmpReader fromMemory;
    EXPECT_FALSE(loadFromMemory(fromMemory, c.bytes));
    EXPECT_EQ(fromMemory.getErrorMessage(), c.message);
    // Compared with the first reader's code instead of a column in the table; the message check
    // above already fixes which error it is.
    EXPECT_EQ(fromMemory.getError(), reader.getError());
    expectEmpty(fromMemory);
}

// Each cause has its own message, so a message names its code and the other way round.
TEST(BmpReader, EveryErrorHasItsOwnMessage) {
    std::set<std::string> messages;
    // Walks the codes by number up to nullData, so a code with a higher value would go unchecked
    // unless this bound moves with it. The message for no error takes part as well.
    for (int code = 0; code <= static_cast<int>(BmpError::nullData); ++code) {
        // insert() reports false for a text that is already in the set, which is how a shared
        // message is caught.
        EXPECT_TRUE(messages.insert(bmpErrorMessage(static_cast<BmpError>(code))).second) << code;
    }
}

// With no bytes promised, the null pointer is no error of its own: the result is the same as for
// an empty file.
TEST(BmpReader, NullBytesOfZeroLengthAreTruncated) {
    BmpReader reader;
    EXPECT_FALSE(reader.load(nullptr, 0));
    EXPECT_EQ(reader.getError(), BmpError::truncated);
}

// The promised 100 bytes would cover the whole header, so the length gives no reason to refuse.
// The pointer has to be tested before the first read.
TEST(BmpReader, NullBytesWithALengthAreRefused) {
    BmpReader reader;
    EXPECT_FALSE(reader.load(nullptr, 100));
    EXPECT_EQ(reader.getError(), BmpError::nullData);
    expectEmpty(reader);
}

INSTANTIATE_TEST_SUITE_P(BmpReader, RefusedFile, testing::ValuesIn(refusedCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The accepted side of the limit whose refused side is runLengthJustTooLong: two runs of 255 give
// exactly 510 pixels. No end-of-bitmap code follows, so a full image needs none.
TEST(BmpReader, RunLengthOfExactlyWhatTheDataCanHoldLoads) {
    BmpReader reader;
    EXPECT_TRUE(loadBytes(reader, rle8(510, 1, {0xFF, 1, 0xFF, 2}).bytes()))
        << reader.getErrorMessage();
    EXPECT_EQ(pixelsOf(reader), [] {
        Bytes expected(255, 1);
        // resize() fills just the added elements, so the first 255 keep the value 1 and the next
        // 255 get 2.
        expected.resize(510, 2);
        return expected;
    }());
}

TEST(BmpReader, MissingFileFailsToOpen) {
    BmpReader reader;
    // The name must not exist in the build folder. A path that leads nowhere is told apart from
    // one that leads to something other than a regular file.
    EXPECT_FALSE(reader.load(std::string(SPHERES_BINARY_DIR) + "/no-such-file.bmp"));
    EXPECT_EQ(reader.getErrorMessage(), "Failed to open a BMP file to read.");
    expectEmpty(reader);
}

TEST(BmpReader, StreamThatIsNotGoodFailsToOpen) {
    std::istringstream stream(threeByTwo().bytes());
    // The bytes are a valid image, so the stream's state is the one thing that can make this load
    // fail.
    stream.setstate(std::ios::failbit);
    BmpReader reader;
    EXPECT_FALSE(reader.load(stream));
    EXPECT_EQ(reader.getErrorMessage(), "Failed to open a BMP file to read.");
    expectEmpty(reader);
}

// A stream that cannot seek or fails while reading holds no file to call truncated.
TEST(BmpReader, StreamThatCannotBeReadSaysSo) {
#ifdef _WIN32
    GTEST_SKIP() << "no pipes as files";
#else
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::string bytes = threeByTwo().bytes();
    // The 78 bytes fit into the pipe's buffer, so the write returns although nobody reads yet.
    ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // With the write end closed, a reader that drains the pipe meets the end of the data instead
    // of waiting for more.
    close(ends[1]);
    // A standard file stream cannot be made from a descriptor, so the pipe is opened a second time
    // by its path under /proc. The descriptor ends[0] has to stay open until the loop is done, or
    // the buffered bytes may be lost.
    std::ifstream pipeStream("/proc/self/fd/" + std::to_string(ends[0]), std::ios::binary);
    std::ifstream folderStream(SPHERES_BINARY_DIR, std::ios::binary);
    // Pointers, because streams cannot be copied. The folder has to be the last element, since the
    // libc++ branch removes it with pop_back().
    std::vector<std::ifstream*> streams = {&pipeStream, &folderStream};
#ifdef _LIBCPP_VERSION
    // libc++ reports a folder's failed read as an empty file's end (failbit and eofbit, not
    // badbit), so through the stream alone it is a short file there.
    streams.pop_back();
#endif
    for (std::ifstream* stream : streams) {
        // Makes sure the opening worked, so that the failure comes from seeking or reading and not
        // from the check for a bad stream, which has another message.
        ASSERT_TRUE(stream->good());
        BmpReader reader;
        EXPECT_FALSE(reader.load(*stream));
        EXPECT_EQ(reader.getErrorMessage(), "Failed to read a BMP file.");
        expectEmpty(reader);
    }
    close(ends[0]);
#endif
}

// The reader tests every read itself; a caller's exception mask must not turn its short
// reads (such as the 70 header bytes of a 58-byte file) into a throw.
TEST(BmpReader, StreamWithExceptionMaskGivesTheResultAndKeepsTheMask) {
    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
        const char* message;
    };
    // The last two are cut at different depths: 33 bytes end inside the compression field, while
    // 60 bytes hold the full 54-byte header and 6 of the 24 pixel bytes.
    const Case cases[] = {
        {"onePixelIn58Bytes", image(1, 1, 24, {1, 2, 3, 0}).bytes(), true, "No error."},
        {"paddedRows", threeByTwo().bytes(), true, "No error."},
        {"runLength", rle8(2, 1, {0x02, 0x07, 0x00, 0x01}).bytes(), true, "No error."},
        {"cutInCompression", cutTo(threeByTwo(), 33).bytes(), false, "BMP file is truncated."},
        {"pixelsCutShort", cutTo(threeByTwo(), 60).bytes(), false, "BMP file is truncated."},
    };
    // The first mask throws on a failed read; the second also throws on reaching the end.
    for (const auto mask :
         {std::ios::failbit, std::ios::failbit | std::ios::badbit | std::ios::eofbit}) {
        for (const Case& c : cases) {
            std::istringstream stream(c.bytes);
            // Set while the stream is still good: exceptions() throws at once if the current state
            // already matches the new mask. The same rule applies when a mask is put back after a
            // short read.
            stream.exceptions(mask);
            BmpReader reader;
            // Starts as the opposite of the expected result, so if load throws and assigns
            // nothing, the comparison below fails too.
            bool loaded = !c.loads;
            EXPECT_NO_THROW(loaded = reader.load(stream)) << c.name;
            EXPECT_EQ(loaded, c.loads) << c.name;
            EXPECT_EQ(reader.getErrorMessage(), c.message) << c.name;
            EXPECT_EQ(stream.exceptions(), mask) << c.name;
        }
    }
}

TEST(BmpReader, ConstructedEmpty) {
    BmpReader reader;
    EXPECT_EQ(reader.getErrorMessage(), "No error.");
    expectEmpty(reader);
}

// --- Size limits set by the caller ---

struct SizeLimitCase {
    const char* name;
    std::string bytes;
    // Zero or a negative number means no limit in this direction; the same goes for maxHeight, and
    // each is applied on its own.
    int maxWidth;
    int maxHeight;
    // Also decides whether the load should succeed: "No error." stands for true.
    const char* message;
};

void PrintTo(const SizeLimitCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<SizeLimitCase> sizeLimitCases() {
    const std::string good = threeByTwo().bytes();
    const char* loads = "No error.";
    const char* tooLarge = "Image is larger than the size limit.";
    // A top-down height counts by its size, so -2 is over a limit of 1. The last three entries fix
    // the order of checks: 40000 * 40000 bytes fit 32 bits and so reach the limit, while 60000 *
    // 60000 * 3 do not and fail earlier. The 46 run-length bytes could describe at most 23 * 255 =
    // 5865 of 40000 pixels, so without the limit that file would be called truncated.
    return {
        {"exactlyAtTheLimit", good, 3, 2, loads},
        {"noLimit", good, 0, 0, loads},
        {"onlyHeightLimited", good, 0, 2, loads},
        {"negativeMeansNone", good, -1, -1, loads},
        {"oneColumnTooWide", good, 2, 2, tooLarge},
        {"oneRowTooTall", good, 3, 1, tooLarge},
        {"topDownRowsCounted", image(2, -2, 24, Bytes(16)).bytes(), 2, 1, tooLarge},
        // Refused before the data is looked at, and after the size checks.
        {"beforeTheDataCheck", image(40000, 40000, 8, Bytes(46)).bytes(), 16384, 16384, tooLarge},
        {"runLengthBeforeTheDataCheck", withCompression(image(40000, 1, 8, Bytes(46)), 1).bytes(),
         16384, 16384, tooLarge},
        {"invalidSizeFirst", image(60000, 60000, 24, Bytes(46)).bytes(), 16384, 16384,
         "Image size is invalid."},
    };
}

class SizeLimit : public testing::TestWithParam<SizeLimitCase> {};

TEST_P(SizeLimit, RefusesLargerImagesFromTheHeader) {
    const SizeLimitCase& c = GetParam();
    BmpReader reader;
    reader.setSizeLimit(c.maxWidth, c.maxHeight);
    EXPECT_EQ(loadBytes(reader, c.bytes), std::string(c.message) == "No error.");
    EXPECT_EQ(reader.getErrorMessage(), c.message);
    // The same reader on purpose: the limit must survive the first load, whether that one
    // succeeded or failed.
    EXPECT_EQ(loadFromMemory(reader, c.bytes), std::string(c.message) == "No error.");
    EXPECT_EQ(reader.getErrorMessage(), c.message);
}

INSTANTIATE_TEST_SUITE_P(BmpReader, SizeLimit, testing::ValuesIn(sizeLimitCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BmpReader, SizeLimitStaysForLaterLoads) {
    BmpReader reader;
    reader.setSizeLimit(3, 2);
    EXPECT_TRUE(loadBytes(reader, threeByTwo().bytes()));
    // Four columns break the width limit of 3. A row is 4 * 3 = 12 bytes and needs no padding, so
    // the same file is complete and loads once the limit is lifted.
    EXPECT_FALSE(loadBytes(reader, image(4, 1, 24, Bytes(12)).bytes()));
    reader.setSizeLimit(0, 0);
    EXPECT_TRUE(loadBytes(reader, image(4, 1, 24, Bytes(12)).bytes()));
}

// --- Files that are not regular files ---

TEST(BmpReader, DirectoryIsNotARegularFile) {
    BmpReader reader;
    EXPECT_FALSE(reader.load(std::string(SPHERES_BINARY_DIR)));
    EXPECT_EQ(reader.getErrorMessage(), "BMP file is not a regular file.");
    expectEmpty(reader);
}

// Opening a FIFO to read waits for a writer. A helper thread plays that writer as soon as a
// reader waits, so a reader that opens the FIFO fails the test instead of hanging it.
TEST(BmpReader, FifoIsRefusedWithoutWaitingForAWriter) {
#ifdef _WIN32
    GTEST_SKIP() << "no FIFOs";
#else
    const std::string path = std::string(SPHERES_BINARY_DIR) + "/bmp-reader-fifo.bmp";
    // A FIFO left by an interrupted run would make mkfifo fail.
    std::remove(path.c_str());
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // Written here and read by the helper thread, hence atomic.
    std::atomic<bool> done{false};
    std::thread writer([&] {
        while (!done) {
            // Opening a FIFO for writing with O_NONBLOCK fails at once while no reader has it
            // open. A valid descriptor therefore means that somebody is reading, and closing it
            // gives that reader an end of file to wake up with.
            const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    BmpReader reader;
    // EXPECT and not ASSERT: an early return would destroy the thread object before it is joined,
    // and that ends the whole process.
    EXPECT_FALSE(reader.load(path));
    EXPECT_EQ(reader.getErrorMessage(), "BMP file is not a regular file.");
    // Must come before join(), or the helper loops forever.
    done = true;
    writer.join();
    std::remove(path.c_str());
#endif
}

// --- Run-length data read in chunks ---

// Rows of 255 pixels, each a delta code and an absolute run (262 bytes), behind a growing
// number of end-of-line codes: the chunk boundaries fall at every even offset of a row, in the
// delta code, the run's code pair, its data and before its padding byte.
TEST(BmpReader, RunLengthCodesAcrossChunkBoundariesDecodeAsOne) {
    // The longest run that one count byte can give, so a single absolute code covers a row.
    const int width = 255;
    const int height = 600;
    Bytes topDown;
    for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width; ++x) {
            // Neighbours differ by 7 and rows by 13, modulo 256, so a byte that is lost, repeated
            // or shifted at a boundary changes the picture.
            topDown.push_back(static_cast<unsigned char>(x * 7 + row * 13));
        }
    }
    Bytes rows;
    // Last row first, because the file is bottom-up and the reader turns it over.
    for (int row = height - 1; row >= 0; --row) {
        // A delta of 0, 0 and then the code pair for 255 literal bytes.
        rows.insert(rows.end(), {0x00, 0x02, 0x00, 0x00, 0x00, 0xFF});
        rows.insert(rows.end(), topDown.begin() + row * width, topDown.begin() + (row + 1) * width);
        // 255 is odd, so a padding byte completes the run. Taken as data or not skipped, it would
        // put every later code out of step.
        rows.push_back(0xEE);
    }
    // 600 rows of 262 bytes are 157,200 bytes, more than two blocks of 64 KiB. With too few rows
    // the data could fit into one chunk and the test would prove nothing.
    ASSERT_GT(rows.size(), 2u * 64 * 1024);
    // Each step moves the rows by 2 bytes, so the 131 steps go through the shifts 0 to 260, which
    // are all the even offsets of a 262-byte row.
    for (int endOfLines = 0; endOfLines < 131; ++endOfLines) {
        // End-of-line codes are two zero bytes and add no pixels, so the expected picture is the
        // same for each shift.
        Bytes codes(2 * endOfLines, 0x00);
        codes.insert(codes.end(), rows.begin(), rows.end());
        BmpReader reader;
        ASSERT_TRUE(loadBytes(reader, rle8(width, height, codes).bytes())) << endOfLines;
        ASSERT_EQ(pixelsOf(reader), topDown) << endOfLines;
    }
}

// --- Run-length data that breaks the limits: decoded leniently, never outside the arrays ---

struct RunLengthLimitCase {
    const char* name;
    BmpFile file;
    // Serves for both byte orders, as 8-bit values are not exchanged.
    Bytes pixels;
};

// Test names and failures show the case name instead of its bytes.
void PrintTo(const RunLengthLimitCase& c, std::ostream* os) {
    *os << c.name;
}

// The claimed sizes are at most 4 pixels, well within what even one code pair could describe, so
// these files pass the size check and reach the decoder. A run of 255 in a 2-pixel image keeps two
// pixels; a literal run of 6 with two bytes left in the file keeps those two, and the rest stays
// zero.
std::vector<RunLengthLimitCase> runLengthLimitCases() {
    return {
        {"encodedRunPastImageIsDropped", rle8(2, 1, {0xFF, 0x11, 0x00, 0x01}), {0x11, 0x11}},
        {"absoluteRunPastImageIsDropped",
         rle8(2, 1, {0x00, 0x05, 1, 2, 3, 4, 5, 0, 0x00, 0x01}),
         {1, 2}},
        {"runsAfterFullImageAreDropped", rle8(1, 1, {0x01, 0x07, 0x03, 0x08, 0x00, 0x01}), {7}},
        {"noEndOfBitmapLeavesZeros", rle8(4, 1, {0x02, 0x22}), {0x22, 0x22, 0, 0}},
        {"absoluteRunCutByEndOfFile", rle8(4, 1, {0x00, 0x06, 1, 2}), {1, 2, 0, 0}},
        {"deltaCutByEndOfFile", rle8(2, 1, {0x01, 0x33, 0x00, 0x02}), {0x33, 0}},
        {"oddTrailingByteIgnored", rle8(2, 1, {0x01, 0x33, 0x07}), {0x33, 0}},
        // The early end-of-bitmap leaves the top row zero; the flip puts it first.
        {"earlyEndOfBitmap", rle8(2, 2, {0x01, 0x44, 0x00, 0x01}), {0, 0, 0x44, 0}},
    };
}

class RunLengthLimit : public testing::TestWithParam<RunLengthLimitCase> {};

// Broken codes are no error here: the load succeeds, and a caller cannot tell from the result that
// something was dropped or absent.
TEST_P(RunLengthLimit, KeepsWhatWasDecodedAndZeroesTheRest) {
    const RunLengthLimitCase& c = GetParam();
    BmpReader reader;
    ASSERT_TRUE(loadBytes(reader, c.file.bytes())) << reader.getErrorMessage();
    EXPECT_EQ(reader.getErrorMessage(), "No error.");
    EXPECT_EQ(pixelsOf(reader), c.pixels);
    EXPECT_EQ(pixelsRgbOf(reader), c.pixels);
}

INSTANTIATE_TEST_SUITE_P(BmpReader, RunLengthLimit, testing::ValuesIn(runLengthLimitCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Reuse of one reader ---

TEST(BmpReader, EachLoadReplacesOrClearsTheLastImage) {
    BmpReader reader;
    ASSERT_TRUE(loadBytes(reader, threeByTwo().bytes()));

    // Smaller than the image before it and of another depth, so sizes or pixels left over would
    // show. The codes give 5 and then 6, bottom row first, which the flip turns into 6, 5.
    ASSERT_TRUE(loadBytes(reader, rle8(1, 2, {0x01, 0x05, 0x01, 0x06, 0x00, 0x01}).bytes()));
    EXPECT_EQ(reader.getWidth(), 1);
    EXPECT_EQ(reader.getBitCount(), 8);
    EXPECT_EQ(pixelsOf(reader), (Bytes{6, 5}));
    EXPECT_EQ(pixelsRgbOf(reader), (Bytes{6, 5}));

    // A failed load must not leave the previous image readable, as a caller could take it for the
    // new one.
    EXPECT_FALSE(loadBytes(reader, withSignature(threeByTwo(), "XX").bytes()));
    expectEmpty(reader);

    ASSERT_TRUE(loadBytes(reader, threeByTwo().bytes()));
    EXPECT_EQ(reader.getErrorMessage(), "No error.");
    // 3 * 2 pixels of 3 bytes; the 24 bytes stored in the file include padding.
    EXPECT_EQ(reader.getDataSize(), 18);
}

// --- flipVertical ---

struct FlipCase {
    const char* name;
    int width;
    int rows;
    // Bytes, not bits. A row is width * bytesPerPixel bytes long, and flipVertical assumes no
    // padding between rows.
    int bytesPerPixel;
    Bytes before;
    Bytes after;
};

// Test names and failures show the case name instead of its bytes.
void PrintTo(const FlipCase& c, std::ostream* os) {
    *os << c.name;
}

class FlipVertical : public testing::TestWithParam<FlipCase> {};

TEST_P(FlipVertical, ExchangesRowsTopToBottom) {
    const FlipCase& c = GetParam();
    // flipVertical works in place and the parameter is const, so it gets a copy.
    Bytes data = c.before;
    flipVertical(data.data(), c.width, c.rows, c.bytesPerPixel);
    EXPECT_EQ(data, c.after);
}

// With four rows the first changes places with the fourth and the second with the third; with
// three the middle one stays. The no-op cases still pass two real bytes, so an unwanted move would
// be noticed.
INSTANTIATE_TEST_SUITE_P(
    BmpReader, FlipVertical,
    testing::Values(FlipCase{"twoRows", 1, 2, 2, {1, 2, 3, 4}, {3, 4, 1, 2}},
                    FlipCase{"oddRowsKeepMiddle", 2, 3, 1, {1, 2, 3, 4, 5, 6}, {5, 6, 3, 4, 1, 2}},
                    FlipCase{"fourRows",
                             1,
                             4,
                             3,
                             {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4},
                             {4, 4, 4, 3, 3, 3, 2, 2, 2, 1, 1, 1}},
                    FlipCase{"oneRowStays", 3, 1, 1, {1, 2, 3}, {1, 2, 3}},
                    FlipCase{"zeroWidthIsNoOp", 0, 2, 1, {1, 2}, {1, 2}},
                    FlipCase{"negativeRowsIsNoOp", 1, -2, 1, {1, 2}, {1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

// Sizes that would be flipped, but no array: the call returns without touching memory, so the
// process goes on to a normal exit (a read through the null pointer would end it by signal).
TEST(FlipVertical, NullArrayIsNoOp) {
    // The statement runs in a child process, so a crash there fails this test without ending the
    // others. It has to call std::exit itself, because a statement that simply returns counts as a
    // failure.
    EXPECT_EXIT(
        {
            flipVertical(nullptr, 4, 4, 4);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// --- The demo's own texture ---

TEST(BmpReader, LoadsTheEarthTexture) {
    const std::string path = std::string(SPHERES_SOURCE_DIR) + "/data/earth2048.bmp";
    BmpReader reader;
    ASSERT_TRUE(reader.load(path)) << reader.getErrorMessage();
    EXPECT_EQ(reader.getWidth(), 2048);
    EXPECT_EQ(reader.getHeight(), 1024);
    EXPECT_EQ(reader.getBitCount(), 24);
    // A row is 2048 * 3 = 6144 bytes, a multiple of 4, so the file's rows have no padding and the
    // offset computed below holds.
    EXPECT_EQ(reader.getDataSize(), 2048 * 1024 * 3);

    // The file is bottom-up: the last stored row, the Arctic, must come first, red first.
    std::ifstream file(path, std::ios::binary);
    std::vector<char> lastRow(2048 * 3);
    // Skips the 54 header bytes and the 1023 rows stored before the top one.
    file.seekg(54 + 1023 * 2048 * 3);
    ASSERT_TRUE(file.read(lastRow.data(), lastRow.size()));
    const unsigned char* rgb = reader.getPixelsRgb();
    // Samples eight columns, 0, 257 and so on up to 1799, across the row.
    for (int x = 0; x < 2048; x += 257) {
        // The file stores blue, green, red, so red is at 3 * x + 2. The cast is needed because
        // char may be signed: a byte of 200 would otherwise compare as -56.
        EXPECT_EQ(rgb[3 * x], static_cast<unsigned char>(lastRow[3 * x + 2])) << x;
        EXPECT_EQ(rgb[3 * x + 1], static_cast<unsigned char>(lastRow[3 * x + 1])) << x;
        EXPECT_EQ(rgb[3 * x + 2], static_cast<unsigned char>(lastRow[3 * x])) << x;
    }
}

}  // namespace
