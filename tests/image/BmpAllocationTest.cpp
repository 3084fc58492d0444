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

}  // namespace
