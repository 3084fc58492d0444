// Pictures in RGBA: the BMP Suite's good files against committed reference pictures, and
// small files for palettes, masks, run-length codes and every refusal.
#include <spheres/image/BmpRgba.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "BmpTestFile.h"

namespace {

namespace fs = std::filesystem;
using bmptest::BmpFile;
using bmptest::Bytes;
using spheres::BmpError;
using spheres::decodeBmpRgba;
using spheres::loadBmpRgba;
using spheres::RgbaImage;

// The tests read the subfolders g, q and b below this one; the reference pictures lie flat in
// referenceDir, with no such subfolders.
const fs::path suiteDir = fs::path(SPHERES_SOURCE_DIR) / "tests" / "data" / "bmpsuite";
const fs::path referenceDir = fs::path(SPHERES_SOURCE_DIR) / "tests/data/bmpsuite-rgba";

// A limit of 0 means no limit on that side, as SizeLimitsRefuseFromTheHeader shows: 2 and 0 refuse
// by width alone, 0 and 1 by height alone. The cast is needed because the test files are built as
// std::string, whose char is not the unsigned char the decoder takes.
RgbaImage decode(const std::string& bytes, int maxWidth = 0, int maxHeight = 0) {
    return decodeBmpRgba(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                         maxWidth, maxHeight);
}

// A file that cannot be opened gives an empty result, not an exception, because the iterator over
// a failed stream equals the end iterator at once.
Bytes readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Empty pixels are the sign of a picture that could not be read, so callers test those and not the
// size.
struct Reference {
    int width = 0;
    int height = 0;
    Bytes pixels;
};

// The last argument, 4, makes stb_image deliver four bytes a pixel whatever the PNG holds;
// channels receives the file's own count and is not used. The buffer belongs to stb_image, so it
// is copied and then released with stbi_image_free.
Reference readPng(const fs::path& path) {
    Reference reference;
    int channels = 0;
    unsigned char* data =
        stbi_load(path.string().c_str(), &reference.width, &reference.height, &channels, 4);
    if (data != nullptr) {
        reference.pixels.assign(data, data + reference.width * reference.height * 4);
        stbi_image_free(data);
    }
    return reference;
}

// Only the length both have in common is compared, so a shorter picture could still give 0:
// callers must compare the sizes first. The subtraction is done in int, so 0 against 255 counts as
// 255 and does not wrap round.
int largestDifference(const spheres::RgbaPixels& a, const Bytes& b) {
    int largest = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        largest = std::max(largest, std::abs(a[i] - b[i]));
    }
    return largest;
}

// 16-bit and bit-field values scaled to 8 bits may be rounded either way by the reference.
TEST(BmpRgbaSuite, EveryGoodFileMatchesItsReference) {
    // The directory iterator throws on a missing folder; stopping here first reports the path that
    // was looked for.
    ASSERT_TRUE(fs::is_directory(suiteDir / "g")) << suiteDir.string();
    int files = 0;
    for (const auto& entry : fs::directory_iterator(suiteDir / "g")) {
        const std::string name = entry.path().filename().string();
        // Files pair up by stem: g/name.bmp is compared with name.png in referenceDir.
        const Reference reference = readPng(referenceDir / (entry.path().stem().string() + ".png"));
        ASSERT_FALSE(reference.pixels.empty()) << "no reference picture for " << name;
        const RgbaImage image = loadBmpRgba(entry.path().string());
        ASSERT_TRUE(image.ok()) << name << ": " << image.errorMessage;
        EXPECT_EQ(image.width, reference.width) << name;
        EXPECT_EQ(image.height, reference.height) << name;
        // This has to stop the test, since largestDifference ignores whatever one picture has
        // beyond the other.
        ASSERT_EQ(image.pixels.size(), reference.pixels.size()) << name;
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the name begins with rgb16. Those files and rgb32bf.bmp may differ by 1 in a channel;
        // the others must match exactly.
        const bool rounded = name.rfind("rgb16", 0) == 0 || name == "rgb32bf.bmp";
        const int difference = largestDifference(image.pixels, reference.pixels);
        EXPECT_LE(difference, rounded ? 1 : 0) << name;
        std::printf("%-20s largest difference %d\n", name.c_str(), difference);

        // The same file decoded from memory has to agree with the loaded one byte for byte, with
        // no allowance for the rounded files.
        const Bytes bytes = readFile(entry.path());
        EXPECT_EQ(decodeBmpRgba(bytes.data(), bytes.size()).pixels, image.pixels) << name;
        ++files;
    }
    // Without this count a folder that is empty or lacks files would pass, because the loop would
    // simply check less. Adding a good file to the suite means raising the number.
    EXPECT_EQ(files, 23);
}

// The questionable and bad files either decode to a whole picture or fail holding nothing;
// under the sanitizers this also shows that no read leaves the file's bytes.
TEST(BmpRgbaSuite, EveryOtherFileDecodesOrFailsCleanly) {
    ASSERT_TRUE(fs::is_directory(suiteDir / "q")) << suiteDir.string();
    for (const char* folder : {"q", "b"}) {
        for (const auto& entry : fs::directory_iterator(suiteDir / folder)) {
            const RgbaImage image = loadBmpRgba(entry.path().string());
            const std::string name = entry.path().string();
            if (image.ok()) {
                EXPECT_EQ(image.pixels.size(),
                          static_cast<std::size_t>(image.width) * image.height * 4)
                    << name;
            } else {
                // A successful image carries the text "No error.", so a failed one that still had
                // it would have been refused without a reason.
                EXPECT_NE(image.errorMessage, "No error.") << name;
                EXPECT_TRUE(image.pixels.empty()) << name;
            }
        }
    }
}

// --- Accepted files ---

BmpFile file(std::int32_t width, std::int32_t height, std::int16_t bitCount, Bytes pixelData,
             std::uint32_t compression = 0, std::vector<std::uint32_t> masks = {}) {
    // Pixel bytes go in as given, so callers write out the row padding themselves: a 24-bit row of
    // one pixel is three bytes and a zero. A positive height means the bottom row is stored first,
    // a negative one the top row.
    BmpFile f;
    f.width = width;
    f.height = height;
    f.bitCount = bitCount;
    f.pixelData = std::move(pixelData);
    // Compression, bit count and masks are not checked against each other here, which lets the
    // refused cases combine them wrongly. Bit fields without masks, for instance, give a file of
    // just 54 bytes.
    f.compression = compression;
    f.masks = std::move(masks);
    return f;
}

BmpFile withPalette(BmpFile f, Bytes palette) {
    // Counted before the move below, after which the palette's size can no longer be relied on.
    // The 16 bytes of fourColours give 4 entries.
    f.paletteEntries = static_cast<int>(palette.size() / 4);
    f.palette = std::move(palette);
    return f;
}

// Entries 0-3: black, red, green, blue (stored B, G, R, 0).
const Bytes fourColours = {0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};
constexpr std::uint8_t o = 255;  // opaque

// The bytes are a whole BMP file, the rest is the picture expected from it. The height is the
// picture's, so a file that stores -1 expects 1, and rgba starts with the top row however the file
// orders its rows.
struct DecodeCase {
    const char* name;
    std::string bytes;
    int width;
    int height;
    Bytes rgba;
};

// GoogleTest finds this by argument type and prints the case's name on a failure; otherwise it
// would dump the raw bytes of the struct.
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

// Each case becomes a test of its own through the instantiation below. Rows are padded to 4 bytes,
// which is why three 1-bit pixels take 4: 0b10100000 is red, black, red and, being stored first,
// comes out as the bottom row.
std::vector<DecodeCase> decodeCases() {
    // In runLength8EveryCode, 02 01 sets two red pixels, 00 00 ends the row, 00 02 01 00 moves one
    // pixel right and no row up, 01 02 sets one green pixel and 00 01 ends the bitmap. The top row
    // is therefore black, green, black and the bottom one red, red, black. In runLength4Nibbles,
    // 02 12 gives entries 1 and 2, then 00 03 31 20 gives 3, 1 and 2, with the last nibble unused.
    return {
        {"onePixel24Bit", file(1, 1, 24, {10, 20, 30, 0}).bytes(), 1, 1, {30, 20, 10, o}},
        // Bottom-up: the second stored row is the top one.
        {"oneBitMostSignificantFirst",
         withPalette(file(3, 2, 1, {0b10100000, 0, 0, 0, 0b01000000, 0, 0, 0}), fourColours)
             .bytes(),
         3,
         2,
         {0, 0, 0, o, 255, 0, 0, o, 0, 0, 0, o, 255, 0, 0, o, 0, 0, 0, o, 255, 0, 0, o}},
        {"fourBitHighNibbleFirst",
         withPalette(file(3, -1, 4, {0x12, 0x30, 0, 0}), fourColours).bytes(),
         3,
         1,
         {255, 0, 0, o, 0, 255, 0, o, 0, 0, 255, o}},
        // Index 7 lies past the four entries.
        {"indexPastPaletteIsBlack",
         withPalette(file(2, 1, 8, {2, 7, 0, 0}), fourColours).bytes(),
         2,
         1,
         {0, 255, 0, o, 0, 0, 0, o}},
        // 5-5-5 without bit fields; 31 of 31 is 255, 16 of 31 rounds to 132 (131.6).
        {"sixteenBitDefault555",
         file(2, 1, 16, {0x1F, 0x7C, 0x10, 0x00}).bytes(),
         2,
         1,
         {255, 0, 255, o, 0, 0, 132, o}},
        // Masks wider than a byte: red 511 of 1023 is 127.4, blue 2048 of 4095 is 127.5.
        {"wideMasksRoundCorrectly",
         file(1, 1, 32, {0xFF, 0xFD, 0x0F, 0x80}, 3, {0x3FF, 0xFFC00, 0xFFF00000}).bytes(),
         1,
         1,
         {127, 255, 128, o}},
        {"alphaMaskGivesAlpha",
         file(1, 1, 32, {0x11, 0x22, 0x33, 0x80}, 6, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}).bytes(),
         1,
         1,
         {0x11, 0x22, 0x33, 0x80}},
        {"thirtyTwoBitFourthByteIgnored", file(1, 1, 32, {1, 2, 3, 4}).bytes(), 1, 1, {3, 2, 1, o}},
        // Runs, an absolute run, an end of line, a delta over a pixel (left as entry 0) and an
        // end of bitmap; stored bottom row first.
        {"runLength8EveryCode",
         withPalette(
             file(3, 2, 8, {0x02, 0x01, 0x00, 0x00, 0x00, 0x02, 0x01, 0x00, 0x01, 0x02, 0x00, 0x01},
                  1),
             fourColours)
             .bytes(),
         3,
         2,
         {0, 0, 0, o, 0, 255, 0, o, 0, 0, 0, o, 255, 0, 0, o, 255, 0, 0, o, 0, 0, 0, o}},
        // Encoded runs alternate the two nibbles; an absolute run of 3 takes 2 bytes, padded.
        {"runLength4Nibbles",
         withPalette(file(5, -1, 4, {0x02, 0x12, 0x00, 0x03, 0x31, 0x20, 0x00, 0x01}, 2),
                     fourColours)
             .bytes(),
         5,
         1,
         {255, 0, 0, o, 0, 255, 0, o, 0, 0, 255, o, 255, 0, 0, o, 0, 255, 0, o}},
        {"runLengthEndingEarlyLeavesEntryZero",
         withPalette(file(2, 1, 8, {0x01, 0x03}, 1), fourColours).bytes(),
         2,
         1,
         {0, 0, 255, o, 0, 0, 0, o}},
    };
}

class Decoded : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decoded, GivesTopDownRgba) {
    const DecodeCase& c = GetParam();
    const RgbaImage image = decode(c.bytes);
    // Stops on a refusal so that the decoder's own message is shown, not a string of mismatches
    // with an empty image.
    ASSERT_TRUE(image.ok()) << image.errorMessage;
    EXPECT_EQ(image.errorMessage, "No error.");
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    EXPECT_EQ(image.pixels, c.rgba);
}

// The case name becomes the end of the test name, as in
// BmpRgba/Decoded.GivesTopDownRgba/onePixel24Bit. Names must therefore be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BmpRgba, Decoded, testing::ValuesIn(decodeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Refused files ---

struct RefusedCase {
    const char* name;
    std::string bytes;
    BmpError error;
    // Compared in full, numbers included, so rewording a refusal in the decoder means changing it
    // here as well.
    const char* message;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

// A run-length file of 1,080 bytes (256 palette entries and an end-of-bitmap code) that
// claims a picture of width by height.
std::string claimed(std::int32_t width, std::int32_t height, std::int16_t bitCount,
                    std::uint32_t compression) {
    BmpFile f = file(width, height, bitCount, {0x00, 0x01}, compression);
    // The file's size is made up of 54 header bytes, 256 entries of 4 bytes and the 2 code bytes.
    f.paletteEntries = 256;
    return f.bytes();
}

// Byte 14 is the lowest byte of the info header's size, just after the 14-byte file header. Only
// the stored number changes, not the header's real length. The input must hold at least 15 bytes.
std::string withInfoSize(std::string bytes, unsigned char size) {
    bytes[14] = static_cast<char>(size);
    return bytes;
}

// Several cases also pin the order of the checks. The JPEG and PNG cases have a bit count of 0 yet
// must be refused for their compression. 20000 by 20000 stays below 2^29 pixels, and its 2 code
// bytes could not cover it either, but the pixel limit has to answer first. 10000 by 10000 is
// under that limit and so reaches the coverage check. 65536 by 8192 would be exactly 2^29 pixels,
// so a height of 8193 is the first one over.
std::vector<RefusedCase> refusedCases() {
    const BmpFile good = file(1, 1, 24, {1, 2, 3, 0});
    BmpFile badSignature = good;
    // The signature is read as a little-endian number: P is 0x50 and K is 0x4B, hence 0x4B50 in
    // the message.
    badSignature.signature = "PK";
    return {
        {"empty", "", BmpError::truncated, "file of 0 bytes ends in the signature, which needs 2"},
        {"signature", badSignature.bytes(), BmpError::badSignature,
         "signature 0x4B50 is not \"BM\" (0x4D42)"},
        {"headerCut", good.bytes().substr(0, 40), BmpError::truncated,
         "file of 40 bytes ends in the info header, which needs 54"},
        {"headerSize", withInfoSize(good.bytes(), 41), BmpError::unsupportedHeader,
         "info header size 41 is not 12, 40, 52, 56, 64, 108 or 124"},
        {"bitCount", file(1, 1, 30000, {}).bytes(), BmpError::unsupportedFormat,
         "bit count 30000 is not 1, 4, 8, 16, 24 or 32"},
        {"twoBits", file(1, 1, 2, {0, 0, 0, 0}).bytes(), BmpError::unsupportedFormat,
         "bit count 2 is not 1, 4, 8, 16, 24 or 32"},
        {"runLength8Of4Bits", file(1, 1, 4, {0, 1}, 1).bytes(), BmpError::unsupportedCompression,
         "compression 1 (RLE8) needs bit count 8, not 4"},
        {"runLength4Of8Bits", file(1, 1, 8, {0, 1}, 2).bytes(), BmpError::unsupportedCompression,
         "compression 2 (RLE4) needs bit count 4, not 8"},
        {"bitFieldsOf24Bits", file(1, 1, 24, {0, 0, 0, 0}, 3, {0xFF, 0xFF00, 0xFF0000}).bytes(),
         BmpError::unsupportedCompression,
         "compression 3 (bit fields) needs bit count 16 or 32, not 24"},
        // Embedded pictures come with a bit count of 0.
        {"jpeg", file(1, 1, 0, {}, 4).bytes(), BmpError::unsupportedCompression,
         "compression 4 (JPEG) is not supported"},
        {"png", file(1, 1, 0, {}, 5).bytes(), BmpError::unsupportedCompression,
         "compression 5 (PNG) is not supported"},
        {"compression", file(1, 1, 24, {}, 7).bytes(), BmpError::unsupportedCompression,
         "compression 7 is not 0 (none), 1 (RLE8), 2 (RLE4), 3 (bit fields) or 6 (bit fields "
         "with alpha)"},
        {"masksCut", file(1, 1, 16, {}, 3).bytes(), BmpError::truncated,
         "file of 54 bytes ends in the bit-field masks, which needs 66"},
        {"maskPastPixel", file(1, 1, 16, {0, 0, 0, 0}, 3, {0x1F0000, 0x7E0, 0x1F}).bytes(),
         BmpError::unsupportedBitFields, "red mask 0x001F0000 has bits beyond the 16-bit pixel"},
        {"masksOverlap", file(1, 1, 16, {0, 0, 0, 0}, 3, {0xF800, 0x0FE0, 0x1F}).bytes(),
         BmpError::unsupportedBitFields, "red mask 0x0000F800 and green mask 0x00000FE0 overlap"},
        {"zeroWidth", file(0, 1, 24, {}).bytes(), BmpError::invalidSize, "width 0 is not positive"},
        {"zeroHeight", file(1, 0, 24, {}).bytes(), BmpError::invalidSize, "height 0 holds no rows"},
        {"tooManyPixels", file(65536, -8193, 8, {}).bytes(), BmpError::invalidSize,
         "width 65536 by height 8193 is more than 2^29 pixels"},
        // Runs of at most 255 pixels per code pair cannot set the claimed picture.
        {"runLength8CannotCoverThePicture", claimed(10000, 10000, 8, 1), BmpError::truncated,
         "run-length data of 2 bytes sets at most 255 of the image's 100000000 pixels"},
        {"runLength4CannotCoverThePicture", claimed(10000, -10000, 4, 2), BmpError::truncated,
         "run-length data of 2 bytes sets at most 255 of the image's 100000000 pixels"},
        {"overTheDefaultPixelLimit", claimed(20000, 20000, 8, 1), BmpError::overSizeLimit,
         "width 20000 by height 20000 is 400000000 pixels, over the limit of 134217728"},
        {"pixelOffset",
         [] {
             BmpFile f = file(1, 1, 24, {1, 2, 3, 0});
             // The file keeps its 58 bytes, 54 of headers and 4 of pixels; only the offset stored
             // in it is out of range.
             f.pixelOffset = 1000;
             return f.bytes();
         }(),
         BmpError::invalidPixelOffset,
         "pixel data offset 1000 lies past the end of the file (58 bytes)"},
        // The last row's padding may be missing, not its pixels.
        {"pixelsCut", file(1, 2, 24, {1, 2, 3, 0, 4, 5}).bytes(), BmpError::truncated,
         "pixel data of 6 bytes is shorter than the 7 the image needs"},
    };
}

class Refused : public testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, NamesTheFieldAndHoldsNothing) {
    const RefusedCase& c = GetParam();
    const RgbaImage image = decode(c.bytes);
    EXPECT_FALSE(image.ok());
    EXPECT_EQ(image.error, c.error);
    EXPECT_EQ(image.errorMessage, c.message);
    // The size has to be 0 even where the header was valid and already read, as in pixelsCut with
    // its 1 by 2 picture, so that a caller cannot take a refused image for one with dimensions.
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
    EXPECT_TRUE(image.pixels.empty());
}

INSTANTIATE_TEST_SUITE_P(BmpRgba, Refused, testing::ValuesIn(refusedCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The counterpart of pixelsCut: one full row of 4 bytes and the last row's 3 make the 7 bytes
// needed, and one byte fewer is refused.
TEST(BmpRgba, LastRowWithoutPaddingLoads) {
    EXPECT_TRUE(decode(file(1, 2, 24, {1, 2, 3, 0, 4, 5, 6}).bytes()).ok());
}

TEST(BmpRgba, SizeLimitsRefuseFromTheHeader) {
    // Three 24-bit pixels take 9 bytes, padded to 12, so two rows make 24.
    const std::string bytes = file(3, -2, 24, Bytes(24)).bytes();
    // The limits are inclusive: a picture of exactly the given size passes.
    EXPECT_TRUE(decode(bytes, 3, 2).ok());
    EXPECT_EQ(decode(bytes, 2, 0).errorMessage, "width 3 is over the limit of 2");
    // The file stores a height of -2, and the message must speak of 2: the sign gives only the row
    // order and may not slip under the limit.
    const RgbaImage tall = decode(bytes, 0, 1);
    EXPECT_EQ(tall.error, BmpError::overSizeLimit);
    EXPECT_EQ(tall.errorMessage, "height 2 is over the limit of 1");
}

TEST(BmpRgba, PixelLimitIsTheCallersToRaise) {
    const std::string bytes = file(3, -2, 24, Bytes(24)).bytes();
    spheres::BmpRgbaLimits limits;
    // One less than the picture's 3 times 2 pixels.
    limits.maxPixels = 5;
    const RgbaImage refused =
        decodeBmpRgba(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), limits);
    EXPECT_EQ(refused.error, BmpError::overSizeLimit);
    EXPECT_EQ(refused.errorMessage, "width 3 by height 2 is 6 pixels, over the limit of 5");
    // 6 is exactly the picture's size and still passes; 0 switches the pixel limit off.
    for (const long long raised : {6LL, 0LL}) {
        limits.maxPixels = raised;
        EXPECT_TRUE(decodeBmpRgba(reinterpret_cast<const unsigned char*>(bytes.data()),
                                  bytes.size(), limits)
                        .ok())
            << raised;
    }
}

// 4 code bytes can set 510 pixels: just enough.
TEST(BmpRgba, RunLengthOfExactlyWhatTheDataCanSetDecodes) {
    // Each pair sets up to 255 pixels, so two pairs reach 510.
    EXPECT_TRUE(decode(file(510, 1, 8, {0xFF, 1, 0xFF, 2}, 1).bytes()).ok());
    // One pixel more is refused because no codes of this length could fill the row. It is the
    // possible coverage that counts, not the actual one: runLengthEndingEarlyLeavesEntryZero sets
    // one pixel of two and is accepted, since its 2 bytes could have set 255.
    EXPECT_EQ(decode(file(511, 1, 8, {0xFF, 1, 0xFF, 2}, 1).bytes()).error, BmpError::truncated);
}

TEST(BmpRgba, NullDataWithASizeIsRefused) {
    const RgbaImage image = decodeBmpRgba(nullptr, 100);
    EXPECT_EQ(image.error, BmpError::nullData);
    EXPECT_EQ(image.errorMessage, "data is a null pointer with a size of 100");
    // A null pointer with size 0 counts as an empty file, so it gives the same error as the empty
    // case above and not nullData.
    EXPECT_EQ(decodeBmpRgba(nullptr, 0).error, BmpError::truncated);
}

// The 12-byte OS/2 header stores its width and height as unsigned 16-bit values.
TEST(BmpRgba, Os2HeaderDimensionsAreUnsigned) {
    // Above 32767 on purpose: read as a signed 16-bit value, 40000 would become -25536.
    const int width = 40000;
    std::string bytes = "BM";
    // Rounds the row up to a multiple of 4; 120000 bytes already are one, so this row has no
    // padding.
    const std::size_t rowBytes = (3 * width + 3) / 4 * 4;
    // The fields go in file order: file size, reserved, pixel offset, info header size, width,
    // height, planes and bit count. The offset of 26 is the 14-byte file header plus the 12-byte
    // info header, as 24-bit pixels need no palette.
    BmpFile::put(bytes, 26 + rowBytes, 4);
    BmpFile::put(bytes, 0, 4);
    BmpFile::put(bytes, 26, 4);
    BmpFile::put(bytes, 12, 4);
    BmpFile::put(bytes, width, 2);
    BmpFile::put(bytes, 1, 2);
    BmpFile::put(bytes, 1, 2);
    BmpFile::put(bytes, 24, 2);
    std::string row(rowBytes, '\0');
    row[3 * (width - 1)] = 9;  // the last pixel's blue
    bytes += row;
    const RgbaImage image = decode(bytes);
    ASSERT_TRUE(image.ok()) << image.errorMessage;
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.height, 1);
    // Blue is stored first in the file but comes third in RGBA, hence the 2. Checking the last
    // pixel shows that the whole width was decoded.
    EXPECT_EQ(image.pixels[4 * (width - 1) + 2], 9);
}

// --- Files ---

class BmpRgbaFile : public testing::Test {
protected:
    // Writes a file into the build folder and notes it for removal. The temporary stream is closed
    // at the end of its statement, so the bytes are on file before the path is returned. A name
    // used twice in one test overwrites the earlier file.
    fs::path write(const std::string& name, const std::string& bytes) {
        const fs::path path = fs::path(SPHERES_BINARY_DIR) / ("bmp-rgba-" + name);
        std::ofstream(path, std::ios::binary) << bytes;
        written.push_back(path);
        return path;
    }
    // GoogleTest runs this even after a failed assertion has ended the test body, so the files do
    // not pile up. Removing a path that no longer exists is not an error.
    void TearDown() override {
        for (const fs::path& path : written) {
            fs::remove(path);
        }
    }
    std::vector<fs::path> written;
};

// Reading only what the image can use must not change what the file gives.
TEST_F(BmpRgbaFile, GivesWhatItsBytesGive) {
    // In order: a complete picture, one cut short (10 bytes where 8 and 6 are needed), a picture
    // and a run-length file each followed by bytes that do not belong to it, an unsupported bit
    // count and a file that ends after its signature.
    const std::string cases[] = {
        file(2, 2, 24, Bytes(16, 7)).bytes(),
        file(2, 2, 24, Bytes(10, 7)).bytes(),
        file(2, 1, 24, Bytes(8, 7)).bytes() + std::string(100000, '\x55'),
        withPalette(file(2, 1, 8, {0x02, 0x01, 0x00, 0x01}, 1), fourColours).bytes() +
            std::string(5000, '\x01'),
        file(1, 1, 30000, {}).bytes(),
        "BM",
    };
    int index = 0;
    for (const std::string& bytes : cases) {
        const RgbaImage fromFile =
            loadBmpRgba(write(std::to_string(index) + ".bmp", bytes).string());
        const RgbaImage fromMemory = decode(bytes);
        // The message covers both outcomes: "No error." for a picture, or the same refusal down to
        // its numbers, such as the count of bytes found.
        EXPECT_EQ(fromFile.errorMessage, fromMemory.errorMessage) << index;
        EXPECT_EQ(fromFile.pixels, fromMemory.pixels) << index;
        ++index;
    }
}

// 600 rows of an absolute run of 255 pixels, a delta, a run and an end of line, about 160 KB
// of codes for 8 bits and 80 KB for 4: a file is decoded 64 KiB at a time, so each kind of
// code falls across a block's end somewhere.
std::string longRunLength(bool four) {
    Bytes codes;
    for (int y = 0; y < 600; ++y) {
        // At 4 bits, 255 pixels need 127.5 bytes, so 128 are written and the last low nibble is
        // left over.
        const int bytes = four ? 128 : 255;
        codes.insert(codes.end(), {0, 255});
        for (int i = 0; i < bytes; ++i) {
            // The pattern shifts by one entry with each row, so a row decoded from the wrong place
            // does not look like its neighbour. At 4 bits a byte holds this entry and the next: 3
            // gives 0x30.
            const int index = (y + i) % 4;
            codes.push_back(
                static_cast<unsigned char>(four ? index << 4 | (index + 1) % 4 : index));
        }
        // Absolute runs are padded to an even length. The 255 bytes at 8 bits need the extra zero,
        // the 128 at 4 bits do not.
        if (bytes % 2 != 0) {
            codes.push_back(0);
        }
        // A delta of one pixel right and no row up, a run of 3 and an end of line. The row thus
        // reaches 255 + 1 + 3 = 259 of its 260 pixels, leaving the skipped one and the last one
        // unset.
        codes.insert(codes.end(),
                     {0, 2, 1, 0, 3, static_cast<unsigned char>(four ? 0x12 : 2), 0, 0});
    }
    // Ends the bitmap after the last row's end of line.
    codes.insert(codes.end(), {0, 1});
    return withPalette(file(260, 600, four ? 4 : 8, codes, four ? 2 : 1), fourColours).bytes();
}

TEST_F(BmpRgbaFile, RunLengthCodesAcrossBlocksDecodeAsInMemory) {
    for (const bool four : {false, true}) {
        const std::string bytes = longRunLength(four);
        const RgbaImage fromFile =
            loadBmpRgba(write(four ? "long-rle4.bmp" : "long-rle8.bmp", bytes).string());
        const RgbaImage fromMemory = decode(bytes);
        ASSERT_TRUE(fromFile.ok()) << fromFile.errorMessage;
        EXPECT_TRUE(fromFile.pixels == fromMemory.pixels) << four;
        // The top row is the last one stored: its absolute run starts with index 599 % 4.
        EXPECT_EQ(fromFile.pixels[0], 0);
        EXPECT_EQ(fromFile.pixels[1], 0);
        // 599 % 4 is 3, the blue entry. This known colour would catch a mistake that the file and
        // memory decoders share, which comparing them with each other cannot.
        EXPECT_EQ(fromFile.pixels[2], 255) << four;
    }
}

TEST_F(BmpRgbaFile, MissingFileAndFolderAreRefused) {
    // The files made by write() have names starting with bmp-rgba-, so none of them can create
    // this one.
    const std::string missing = (fs::path(SPHERES_BINARY_DIR) / "no-such.bmp").string();
    const RgbaImage image = loadBmpRgba(missing);
    EXPECT_EQ(image.error, BmpError::openFailed);
    // The system's own text is asked for and not spelled out, because its wording differs between
    // platforms.
    EXPECT_EQ(image.errorMessage, "cannot open " + missing + ": " + std::strerror(ENOENT));
    // A folder exists but is no file, so it gets its own error and not openFailed.
    EXPECT_EQ(loadBmpRgba(SPHERES_BINARY_DIR).error, BmpError::notRegularFile);
}

}  // namespace
