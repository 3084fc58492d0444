// A small file must not make the reader allocate for the image it merely claims. This binary
// replaces the global allocation functions to record the largest request made during a load.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <spheres/image/BmpReader.h>
#include "BmpTestFile.h"

namespace {

bool recording = false;
std::size_t largestRequest = 0;

void* allocate(std::size_t size) {
    if (recording && size > largestRequest) {
        largestRequest = size;
    }
    return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new(std::size_t size) {
    if (void* block = allocate(size)) {
        return block;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}

namespace {

using bmptest::BmpFile;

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

std::size_t largestRequestWhileLoading(const std::string& bytes) {
    BmpReader reader;
    largestRequest = 0;
    recording = true;
    bmptest::loadBytes(reader, bytes);
    recording = false;
    return largestRequest;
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
        EXPECT_LT(largestRequestWhileLoading(bytes), 4096u)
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
    EXPECT_GE(largestRequestWhileLoading(file.bytes()), 510u);
}

}  // namespace
