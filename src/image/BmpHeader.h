#pragma once

// Internal to the image library (not installed): the header fields and the size checks that
// BmpReader and the RGBA decoder share. Each entry point decides which formats it accepts and
// in which order it tests them; the fields and the size rules are the same for both.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include <spheres/image/BmpReader.h>

namespace spheres {
namespace detail {

enum BmpCompression : std::uint32_t {
    compressionRgb = 0,
    compressionRle8 = 1,
    compressionRle4 = 2,
    compressionBitFields = 3,
    compressionJpeg = 4,
    compressionPng = 5,
    compressionAlphaBitFields = 6
};

constexpr std::size_t bmpFileHeaderSize = 14;

inline std::uint16_t readU16(const unsigned char* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

inline std::uint32_t readU32(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// The fields of the file header and the info header. The 12-byte OS/2 header stores unsigned
// 16-bit dimensions (so its rows always run bottom-up) and no compression or colour count.
struct BmpFields {
    std::uint32_t pixelOffset = 0;
    std::uint32_t infoSize = 0;
    long long width = 0;
    long long height = 0;  // negative: rows stored top-down
    int bitCount = 0;
    std::uint32_t compression = compressionRgb;
    std::uint32_t coloursUsed = 0;
};

enum class InfoLayout {
    // The 40-byte layout whatever the stated size; the bit count as a signed 16-bit value.
    fixed40,
    // As the stated size says: 12 bytes (OS/2) or 40 and more.
    bySize,
};

// bytes must hold the file header and, for InfoLayout::fixed40, 40 info header bytes (zeros
// past the end of a short file); for bySize, as many as the stated size.
BmpFields readBmpFields(const unsigned char* bytes, InfoLayout layout);

// A refusal: its cause and a message that names the field and its value.
struct BmpCheck {
    BmpError error = BmpError::none;
    std::string message;

    bool ok() const { return error == BmpError::none; }
};

inline BmpCheck refuse(BmpError error, std::string message) {
    return {error, std::move(message)};
}

// What an entry point holds per pixel and at most, and the caller's limits.
struct SizeRules {
    int heldBitsPerPixel = 0;
    long long maxHeldBytes = 0;
    const char* maxHeldText = "";  // the bound as messages name it, such as "2^29 pixels"
    int maxWidth = 0;              // 0 or less: none
    int maxHeight = 0;
    long long maxPixels = 0;  // 0 or less: none
};

struct ImageSize {
    int width = 0;
    int rows = 0;
    bool bottomUp = true;
};

// Tests, in this order: a positive width, a non-zero height, the image that would be held
// against maxHeldBytes, the caller's width, height and pixel limits. Fills size on success.
BmpCheck checkImageSize(long long width, long long height, const SizeRules& rules, ImageSize& size);

// The pixel data must start within the file.
BmpCheck checkPixelOffset(long long pixelOffset, long long fileLength);

// A run-length code pair sets at most 255 values, so fewer code bytes than the image needs
// are refused before anything is allocated for it; whatever the codes skip could only be
// filled in, never read.
BmpCheck checkRunLengthCover(long long values, long long codeBytes);

// An array of bytes left uninitialised, or null when the memory is not there.
std::unique_ptr<unsigned char[]> allocateBytes(std::size_t size);

}  // namespace detail
}  // namespace spheres
