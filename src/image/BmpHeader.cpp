/*
 * Picks fields out of raw BMP header bytes and checks sizes, pixel offsets and run-length data.
 * readBmpFields returns the values as stored, without judging them; checkImageSize turns a signed
 * height into a row count and a row order. Each check returns a default BmpCheck when it passes,
 * or a refusal whose text names the numbers.
 */
#include "BmpHeader.h"

#include <climits>
#include <new>

namespace spheres {
namespace detail {

// No length is passed in, so the caller must supply at least 36 bytes after the file header for
// the longer layout. With bySize, an info size of 12 selects 16-bit unsigned sizes, and
// compression and coloursUsed are not assigned.
BmpFields readBmpFields(const unsigned char* bytes, InfoLayout layout) {
    BmpFields fields;
    fields.pixelOffset = readU32(bytes + 10);
    fields.infoSize = readU32(bytes + 14);
    const unsigned char* info = bytes + bmpFileHeaderSize;
    if (layout == InfoLayout::bySize && fields.infoSize == 12) {
        fields.width = readU16(info + 4);
        fields.height = readU16(info + 6);
        fields.bitCount = readU16(info + 10);
        return fields;
    }
    fields.width = static_cast<std::int32_t>(readU32(info + 4));
    fields.height = static_cast<std::int32_t>(readU32(info + 8));
    // Stored bits 0xFFFF become -1 with fixed40 and 65535 otherwise.
    fields.bitCount = layout == InfoLayout::fixed40 ? static_cast<std::int16_t>(readU16(info + 14))
                                                    : static_cast<int>(readU16(info + 14));
    fields.compression = readU32(info + 16);
    fields.coloursUsed = readU32(info + 32);
    return fields;
}

BmpCheck checkImageSize(long long width, long long height, const SizeRules& rules,
                        ImageSize& size) {
    if (width <= 0) {
        return refuse(BmpError::invalidSize, "width " + std::to_string(width) + " is not positive");
    }
    // INT32_MIN has no positive counterpart in 32 bits.
    if (height == 0 || height == INT32_MIN) {
        return refuse(BmpError::invalidSize, "height " + std::to_string(height) + " holds no rows");
    }
    const long long rows = height < 0 ? -height : height;
    // Divided first, so that the product cannot overflow.
    const long long rowBits = static_cast<long long>(rules.heldBitsPerPixel) * width;
    // With maxHeldBytes 100 and 3 rows the bound is 807 / 3 = 269 bits a row, so at 24 bits a
    // width of 11 (264) passes and 12 (288) is refused.
    if (rowBits > (8 * rules.maxHeldBytes + 7) / rows) {
        return refuse(BmpError::invalidSize, "width " + std::to_string(width) + " by height " +
                                                 std::to_string(rows) + " is more than " +
                                                 rules.maxHeldText);
    }
    // A limit of 0 or less is switched off, here and in the two checks below.
    if (rules.maxWidth > 0 && width > rules.maxWidth) {
        return refuse(BmpError::overSizeLimit, "width " + std::to_string(width) +
                                                   " is over the limit of " +
                                                   std::to_string(rules.maxWidth));
    }
    if (rules.maxHeight > 0 && rows > rules.maxHeight) {
        return refuse(BmpError::overSizeLimit, "height " + std::to_string(rows) +
                                                   " is over the limit of " +
                                                   std::to_string(rules.maxHeight));
    }
    if (rules.maxPixels > 0 && width * rows > rules.maxPixels) {
        return refuse(BmpError::overSizeLimit,
                      "width " + std::to_string(width) + " by height " + std::to_string(rows) +
                          " is " + std::to_string(width * rows) + " pixels, over the limit of " +
                          std::to_string(rules.maxPixels));
    }
    // Reached only when the checks above pass, so a refusal leaves size as it was. A height of
    // -480 gives 480 rows with bottomUp false.
    size.width = static_cast<int>(width);
    size.rows = static_cast<int>(rows);
    size.bottomUp = height > 0;
    return {};
}

BmpCheck checkPixelOffset(long long pixelOffset, long long fileLength) {
    if (pixelOffset > fileLength) {
        return refuse(BmpError::invalidPixelOffset, "pixel data offset " +
                                                        std::to_string(pixelOffset) +
                                                        " lies past the end of the file (" +
                                                        std::to_string(fileLength) + " bytes)");
    }
    return {};
}

BmpCheck checkRunLengthCover(long long values, long long codeBytes) {
    // Two code bytes set at most 255 values, and an odd last byte adds nothing: 10 or 11 bytes
    // allow 1275.
    const long long most = 255 * (codeBytes / 2);
    if (values > most) {
        return refuse(BmpError::truncated, "run-length data of " + std::to_string(codeBytes) +
                                               " bytes sets at most " + std::to_string(most) +
                                               " of the image's " + std::to_string(values) +
                                               " pixels");
    }
    return {};
}

// Returns null instead of throwing when memory runs out, so the caller must test the result. The
// bytes are uninitialised.
std::unique_ptr<unsigned char[]> allocateBytes(std::size_t size) {
    return std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[size]);
}

}  // namespace detail
}  // namespace spheres
