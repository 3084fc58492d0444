#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>

#include <spheres/image/ImageExport.h>

namespace spheres {

// Why a BMP load failed: one value per distinct cause.
enum class BmpError {
    none,
    notRegularFile,          // the path names a FIFO, a device or a folder
    openFailed,              // the file cannot be opened, or the stream is not good
    badSignature,            // the first two bytes are not "BM"
    unsupportedFormat,       // a bit count the decoder cannot take
    unsupportedBitFields,    // bit-field masks the decoder cannot take
    unsupportedCompression,  // a compression the decoder cannot take
    unsupportedHeader,       // an info header size the decoder does not know
    truncated,               // the header or the pixel data is cut short
    readFailed,              // the stream cannot seek, or failed while reading or measuring it
    invalidSize,             // zero or negative width, zero height, or too large to hold
    overSizeLimit,           // wider or taller than the caller's limit
    invalidPixelOffset,      // the pixel data would start past the end of the file
    outOfMemory,
    nullData,  // a null pointer given with a non-zero size
};

// BmpReader's message for each cause ("No error." for none).
SPHERES_IMAGE_EXPORT const char* bmpErrorMessage(BmpError error);

// Reads a Windows BMP into one packed, top-down pixel array, in file channel order (pixels) and
// red first (pixelsRgb): rows of width * bitCount / 8 bytes without padding, the top row first,
// ready for a texture upload. The reader owns the arrays; their pointers stay valid until the
// next load or the reader's end.
//
// Accepted: uncompressed images of 8 or more bits per pixel, 8-bit run-length images (BI_RLE8)
// and bit-field images (BI_BITFIELDS) whose four mask words have at most 8 bits set each. The
// colour table is never read, so an 8-bit image yields its raw values, and bit-field pixels
// are kept as stored. Only the 40-byte info header layout is understood.
//
// Refused, in this order of testing: a path that names no regular file (a FIFO or a device
// could block the open), a stream that is not readable, a missing "BM" signature, fewer than
// 8 bits per pixel or a bit count that is not a whole number of bytes, a mask word with more than 8
// set bits, any other compression. Files whose headers or pixel data are cut short, whose sizes
// make no sense or exceed the size limit, or whose pixel offset lies past the end are refused too;
// a header cut short after the compression field still loads, with the missing bytes read as zero.
// Reading stops where the image does (after the last row, at an end-of-bitmap code, or once the
// runs fill the image), so the memory a load takes is bounded by the image, whatever the file's
// length.
//
// Run-length data is decoded leniently: output past the image is dropped, and data that ends
// early (with or without an end-of-bitmap code) leaves the remaining bytes zero.
class SPHERES_IMAGE_EXPORT BmpReader {
public:
    BmpReader();

    // Images wider or taller than this are refused from the header, before anything is
    // allocated for them. A limit of 0 or less (the default) means none.
    void setSizeLimit(int maxWidth, int maxHeight);

    // Both return false on failure, with getErrorMessage() saying why and no image held.
    bool load(const std::string& fileName);
    // Positions are taken from the start of the stream, which must be seekable: a stream that
    // cannot seek (a pipe) or fails while reading (a folder opened as a file) is refused as
    // readFailed. (libc++'s file streams read a folder as an empty file, so there it is
    // truncated; load(fileName) refuses a folder by its path on every library.) The stream's
    // exception mask is set aside during the load and put back after it, on a cleared stream.
    bool load(std::istream& stream);
    // A whole file's bytes in memory, with the same checks, messages and limits; the bytes
    // are only read during the call. A null pointer with a non-zero size is refused as nullData.
    bool load(const unsigned char* data, std::size_t size);

    int getWidth() const { return width; }
    int getHeight() const { return height; }
    int getBitCount() const { return bitCount; }
    int getDataSize() const { return dataSize; }
    // Null when no image is loaded. For bit counts other than 24 and 32 both return the same
    // bytes (the same array, as no channels are exchanged).
    const unsigned char* getPixels() const;
    const unsigned char* getPixelsRgb() const;
    const std::string& getErrorMessage() const { return errorMessage; }
    // The cause behind getErrorMessage(): BmpError::none after a successful load.
    BmpError getError() const { return error; }

private:
    struct HeaderBytes;
    struct Layout;

    void reset();
    bool fail(BmpError cause);
    // The steps of a load, in order. Each returns false after fail when the file is refused.
    bool readHeaders(std::istream& stream, HeaderBytes& header);
    bool checkSizes(std::istream& stream, const HeaderBytes& header, Layout& layout);
    bool readPixels(std::istream& stream, const Layout& layout);
    bool produceChannelOrders(const Layout& layout);
    bool readUncompressed(std::istream& stream, const Layout& layout);
    bool readRunLength(std::istream& stream, const Layout& layout);
    // Only 24- and 32-bit images differ in red-first order; for the others pixelsRgb would be
    // a byte-for-byte copy, so getPixelsRgb hands out pixels instead.
    bool hasOwnRgbCopy() const;

    int width = 0;
    int height = 0;
    int bitCount = 0;
    int dataSize = 0;
    int widthLimit = 0;
    int heightLimit = 0;
    // Raw arrays rather than vectors: both are overwritten in full, so zero-filling them first
    // would add a pass over the image.
    std::unique_ptr<unsigned char[]> pixels;
    std::unique_ptr<unsigned char[]> pixelsRgb;
    BmpError error = BmpError::none;
    std::string errorMessage;
};

// Exchanges the rows of data top to bottom, in place; rows are width * bytesPerPixel bytes
// with no gap. Does nothing for a null array or non-positive sizes.
SPHERES_IMAGE_EXPORT void flipVertical(unsigned char* data, int width, int rows, int bytesPerPixel);

}  // namespace spheres
