// A file must not make the reader allocate for more than the image it produces: not for an
// image it merely claims, nor for whatever follows the pixels it needs.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <spheres/image/BmpReader.h>
#include <spheres/image/BmpRgba.h>
#include "AllocationCounter.h"
#include "BmpTestFile.h"

using namespace spheres;

namespace {

using bmptest::BmpFile;
using bmptest::Bytes;

BmpFile claimedImage(std::int32_t width, std::int32_t height, std::int16_t bitCount,
                     std::uint32_t compression) {
    BmpFile file;
    file.width = width;
    file.height = height;
    file.bitCount = bitCount;
    file.compression = compression;
    file.pixelData.assign(46, 0xFF);  // 100 bytes in all
    return file;
}

// The stream's own copy of the bytes is made before the recording starts.
allocation::Allocations allocationsWhileLoading(BmpReader& reader, const std::string& bytes) {
    std::istringstream stream(bytes);
    return allocation::record([&] { reader.load(stream); });
}

TEST(BmpAllocation, HundredByteFilesClaimingHugeImagesAllocateLittle) {
    const BmpFile claims[] = {
        claimedImage(60000, 60000, 24, 0),  // data size does not fit in 32 bits
        claimedImage(60000, 60000, 8, 1),
        claimedImage(40000, 40000, 8, 0),  // 1.6 GB, fits in 32 bits
        claimedImage(40000, 40000, 8, 1),
        claimedImage(40000, -40000, 8, 3),
        claimedImage(INT32_MAX, 1, 8, 0),
    };
    for (const BmpFile& claim : claims) {
        const std::string bytes = claim.bytes();
        ASSERT_EQ(bytes.size(), 100u);
        BmpReader reader;
        EXPECT_LT(allocationsWhileLoading(reader, bytes).largestRequest, 4096u)
            << claim.width << " x " << claim.height << " x " << claim.bitCount << " compression "
            << claim.compression;
    }
}

// The RGBA decoder is bounded like the reader: a file of 1,080 bytes (256 palette entries and
// one code) claiming gigabytes of RGBA is refused from its header and its size.
TEST(BmpAllocation, SmallFilesClaimingHugePicturesAllocateLittleInRgba) {
    const BmpFile claims[] = {
        claimedImage(20000, 20000, 8, 1),  claimedImage(20000, 20000, 4, 2),
        claimedImage(10000, 10000, 8, 1),   // under the default pixel limit
        claimedImage(10000, -10000, 4, 2),  // under the default pixel limit
        claimedImage(23170, 23170, 32, 0),  // within 2^29 pixels, nowhere near the bytes
    };
    const std::filesystem::path path =
        std::filesystem::path(SPHERES_BINARY_DIR) / "bmp-allocation-rgba-claim.bmp";
    for (BmpFile claim : claims) {
        claim.paletteEntries = claim.bitCount <= 8 ? 256 : 0;
        claim.pixelData = {0x00, 0x01};
        const std::string bytes = claim.bytes();
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
        spheres::RgbaImage fromMemory;
        spheres::RgbaImage fromFile;
        const allocation::Allocations memoryUse = allocation::record([&] {
            fromMemory =
                decodeBmpRgba(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        });
        const allocation::Allocations fileUse =
            allocation::record([&] { fromFile = loadBmpRgba(path.string()); });
        const std::string name = std::to_string(claim.width) + " x " +
                                 std::to_string(claim.height) + " x " +
                                 std::to_string(claim.bitCount);
        EXPECT_FALSE(fromMemory.ok()) << name;
        EXPECT_EQ(fromFile.errorMessage, fromMemory.errorMessage) << name;
        EXPECT_LT(memoryUse.peakBytes, 4096u) << name;
        EXPECT_LT(fileUse.peakBytes, 64u * 1024) << name;
    }
    std::filesystem::remove(path);
}

// Shows the recording works: 4 run-length bytes justify the 510-byte image they describe.
TEST(BmpAllocation, JustifiedRunLengthImageIsAllocated) {
    BmpFile file;
    file.width = 510;
    file.bitCount = 8;
    file.compression = 1;
    file.pixelData = {0xFF, 1, 0xFF, 2};
    BmpReader reader;
    EXPECT_GE(allocationsWhileLoading(reader, file.bytes()).largestRequest, 510u);
}

// What a load may take beyond its image: the run-length chunk and small change.
constexpr std::size_t overhead = 1 << 20;

// 16.8 MB of runs of 255 cover 23 170 x 23 170 pixels of 32 bits: two 2.1 GB arrays if
// decoded. A caller's limit refuses it from the header.
TEST(BmpAllocation, RunLengthBombPastTheSizeLimitIsRefusedFromTheHeader) {
    BmpFile bomb;
    bomb.width = 23170;
    bomb.height = 23170;
    bomb.bitCount = 32;
    bomb.compression = 1;
    const std::size_t runs = (std::size_t{23170} * 23170 * 4 + 254) / 255;
    bomb.pixelData.assign(2 * runs, 255);
    for (std::size_t value = 1; value < bomb.pixelData.size(); value += 2) {
        bomb.pixelData[value] = 0x80;
    }
    const std::string bytes = bomb.bytes();

    BmpReader reader;
    reader.setSizeLimit(16384, 16384);
    const allocation::Allocations used = allocationsWhileLoading(reader, bytes);
    EXPECT_EQ(reader.getErrorMessage(), "Image is larger than the size limit.");
    EXPECT_EQ(reader.getPixels(), nullptr);
    EXPECT_LT(used.peakBytes, overhead);
}

// A small image followed by a long sparse tail on disk: a reader that takes the rest of the
// file would hold the tail too.
struct TailCase {
    const char* name;
    BmpFile file;
    Bytes pixels;
};

void PrintTo(const TailCase& c, std::ostream* os) {
    *os << c.name;
}

BmpFile runLength(std::int32_t width, Bytes codes) {
    BmpFile file;
    file.width = width;
    file.bitCount = 8;
    file.compression = 1;
    file.pixelData = std::move(codes);
    return file;
}

BmpFile onePixel24Bit() {
    BmpFile file;
    file.pixelData = {10, 20, 30, 0};
    return file;
}

class LongTail : public testing::TestWithParam<TailCase> {};

TEST_P(LongTail, LoadsTheImageAndHoldsNoMoreThanIt) {
    const TailCase& c = GetParam();
    const std::filesystem::path path =
        std::filesystem::path(SPHERES_BINARY_DIR) / ("bmp-tail-" + std::string(c.name) + ".bmp");
    const std::string head = c.file.bytes();
    std::ofstream(path, std::ios::binary).write(head.data(), static_cast<long>(head.size()));
    // Zeros that take no disk space; as run-length codes they are end-of-line codes.
    std::filesystem::resize_file(path, head.size() + (std::uintmax_t{64} << 20));

    BmpReader reader;
    const allocation::Allocations used = allocation::record([&] { reader.load(path.string()); });
    std::filesystem::remove(path);

    ASSERT_EQ(reader.getErrorMessage(), "No error.");
    const unsigned char* pixels = reader.getPixels();
    EXPECT_EQ(Bytes(pixels, pixels + reader.getDataSize()), c.pixels);
    EXPECT_LT(used.peakBytes, 2 * c.pixels.size() + overhead);
}

std::vector<TailCase> tailCases() {
    return {
        {"uncompressed", onePixel24Bit(), {10, 20, 30}},
        // Full after the first code: reading stops there.
        {"runLengthFilled", runLength(1, {1, 0x42}), {0x42}},
        // Never full and never ended: every code is read, one chunk at a time.
        {"runLengthNeverEnded", runLength(2, {1, 0x42}), {0x42, 0}},
    };
}

INSTANTIATE_TEST_SUITE_P(BmpAllocation, LongTail, testing::ValuesIn(tailCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Memory that is not there is a returned error in every entry point, never a throw or an
// abort: every request above 64 KiB fails while the 300 x 300 picture loads.
TEST(BmpAllocation, PictureWithoutMemoryIsOutOfMemory) {
    BmpFile file;
    file.width = 300;
    file.height = 300;
    file.pixelData.assign(300 * 900, 7);
    const std::string bytes = file.bytes();
    const std::filesystem::path path =
        std::filesystem::path(SPHERES_BINARY_DIR) / "bmp-allocation-out-of-memory.bmp";
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));

    BmpReader reader;
    spheres::RgbaImage fromMemory;
    spheres::RgbaImage fromFile;
    allocation::failRequestsAbove(64 * 1024);
    const bool loaded =
        reader.load(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    fromMemory = decodeBmpRgba(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    fromFile = loadBmpRgba(path.string());
    allocation::failRequestsAbove(0);
    std::filesystem::remove(path);

    EXPECT_FALSE(loaded);
    EXPECT_EQ(reader.getError(), BmpError::outOfMemory);
    for (const spheres::RgbaImage* image : {&fromMemory, &fromFile}) {
        EXPECT_EQ(image->error, BmpError::outOfMemory);
        EXPECT_EQ(image->errorMessage,
                  "not enough memory for the 300 x 300 picture (360000 bytes)");
        EXPECT_TRUE(image->pixels.empty());
    }
}

// A file is read a block of rows at a time into the picture: a long tail behind a small
// picture, or a large picture itself, costs no copy of the file.
TEST(BmpAllocation, RgbaFileLoadHoldsThePictureAndOneBlock) {
    struct Case {
        const char* name;
        BmpFile file;
        std::uintmax_t tail;
        std::size_t picture;
    };
    BmpFile large;
    large.width = 1024;
    large.height = 1024;
    large.bitCount = 32;
    large.pixelData.assign(4 * 1024 * 1024, 9);
    const Case cases[] = {
        {"uncompressedTail", onePixel24Bit(), std::uintmax_t{64} << 20, 4},
        {"runLengthTail", runLength(1, {1, 0x42}), std::uintmax_t{64} << 20, 4},
        {"large32Bit", large, 0, 4 * 1024 * 1024},
    };
    for (const Case& c : cases) {
        const std::filesystem::path path = std::filesystem::path(SPHERES_BINARY_DIR) /
                                           ("bmp-rgba-" + std::string(c.name) + ".bmp");
        const std::string head = c.file.bytes();
        std::ofstream(path, std::ios::binary).write(head.data(), static_cast<long>(head.size()));
        std::filesystem::resize_file(path, head.size() + c.tail);
        spheres::RgbaImage image;
        const allocation::Allocations used =
            allocation::record([&] { image = loadBmpRgba(path.string()); });
        std::filesystem::remove(path);
        EXPECT_TRUE(image.ok()) << c.name << ": " << image.errorMessage;
        EXPECT_LT(used.peakBytes, c.picture + overhead + 64 * 1024) << c.name;
    }
}

}  // namespace
