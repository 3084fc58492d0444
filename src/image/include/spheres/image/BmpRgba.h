#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <spheres/image/BmpReader.h>
#include <spheres/image/ImageExport.h>

namespace spheres {

// The bytes of a picture. Unlike a vector it is not zero-filled before the decoder writes
// every byte, and making one that memory cannot hold gives an empty array rather than an
// exception. Moved, not copied.
class RgbaPixels {
public:
    using value_type = std::uint8_t;
    using iterator = const std::uint8_t*;
    using const_iterator = const std::uint8_t*;

    RgbaPixels() = default;
    // Uninitialised bytes; empty() afterwards when they could not be allocated.
    explicit RgbaPixels(std::size_t size)
        : bytes(new (std::nothrow) std::uint8_t[size]), length(bytes ? size : 0) {}

    std::uint8_t* data() { return bytes.get(); }
    const std::uint8_t* data() const { return bytes.get(); }
    std::size_t size() const { return length; }
    bool empty() const { return length == 0; }
    const std::uint8_t* begin() const { return bytes.get(); }
    const std::uint8_t* end() const { return bytes.get() + length; }
    std::uint8_t operator[](std::size_t index) const { return bytes[index]; }

    friend bool operator==(const RgbaPixels& a, const RgbaPixels& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }
    friend bool operator==(const RgbaPixels& a, const std::vector<std::uint8_t>& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t length = 0;
};

// A picture as 8-bit R, G, B, A per pixel, rows top to bottom with no gap between them.
struct RgbaImage {
    int width = 0;
    int height = 0;
    RgbaPixels pixels;  // width * height * 4 bytes
    BmpError error = BmpError::none;
    // "No error.", or what was refused, naming the field and its value, such as
    // "bit count 30000 is not 1, 4, 8, 16, 24 or 32".
    std::string errorMessage = bmpErrorMessage(BmpError::none);

    bool ok() const { return error == BmpError::none; }
};

// Pictures of more pixels than this are refused unless the caller raises the limit: 512 MiB
// of RGBA, far beyond any texture, is what a file of a few bytes could otherwise claim.
constexpr long long bmpRgbaDefaultMaxPixels = 1LL << 27;

// What a caller lets a file make the decoder allocate. Widths and heights of 0 or less, and a
// pixel count of 0 or less, mean no limit; the 2^29 pixels (2 GiB of RGBA) a picture may
// have at most apply whatever the limits.
struct BmpRgbaLimits {
    int maxWidth = 0;
    int maxHeight = 0;
    long long maxPixels = bmpRgbaDefaultMaxPixels;
};

// Decodes any BMP that a picture viewer shows into RGBA, beside BmpReader, which keeps the
// stored bytes: 1-, 4- and 8-bit palette images (uncompressed or run-length), 16- and 32-bit
// images with or without bit fields, 24-bit images; info headers of 12 (OS/2), 40, 52, 56, 64,
// 108 and 124 bytes. Palettes are applied; bit-field values of any width are scaled to 0-255,
// correctly rounded; alpha is 255 unless the file has an alpha mask. Run-length pixels that
// the codes skip (by a delta or an early end of line) take palette entry 0, and run-length
// data that ends early leaves the rest so. Palette indices past the palette give opaque black.
//
// Never throws. Each failure returns a picture with no pixels, a BmpError and a message that
// names the field and its value:
// - truncated: headers or uncompressed pixels cut short, or run-length data too short to set
//   every pixel (a code pair sets at most 255), which keeps a small file from claiming a huge
//   picture;
// - badSignature, unsupportedHeader, unsupportedFormat, unsupportedCompression (other bit
//   counts, header sizes or compressions, a compression that does not fit the bit count, and
//   embedded JPEG or PNG data), unsupportedBitFields (overlapping masks or masks wider than
//   the pixel), invalidPixelOffset (pixel data past the end);
// - invalidSize: a non-positive width, a zero height or more than 2^29 pixels;
// - overSizeLimit: wider, taller or of more pixels than the limits;
// - outOfMemory: the picture could not be allocated;
// - nullData: a null data pointer with a non-zero size.
SPHERES_IMAGE_EXPORT RgbaImage decodeBmpRgba(const unsigned char* data, std::size_t size,
                                             const BmpRgbaLimits& limits);
// The same with a width and height limit and the default pixel limit.
SPHERES_IMAGE_EXPORT RgbaImage decodeBmpRgba(const unsigned char* data, std::size_t size,
                                             int maxWidth = 0, int maxHeight = 0);

// The same from a file, read a block of rows at a time straight into the picture, so that an
// uncompressed file takes little more memory than its picture, whatever the file's length.
// Besides the failures above: notRegularFile for a path that names no regular file (refused
// without opening it, as a FIFO could block), openFailed for a file that cannot be opened and
// readFailed for one that cannot be read, each with the system's reason in the message.
SPHERES_IMAGE_EXPORT RgbaImage loadBmpRgba(const std::string& fileName,
                                           const BmpRgbaLimits& limits);
SPHERES_IMAGE_EXPORT RgbaImage loadBmpRgba(const std::string& fileName, int maxWidth = 0,
                                           int maxHeight = 0);

}  // namespace spheres
