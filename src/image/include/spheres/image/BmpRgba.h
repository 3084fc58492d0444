#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <spheres/image/BmpReader.h>
#include <spheres/image/ImageExport.h>

namespace spheres {

// A picture as 8-bit R, G, B, A per pixel, rows top to bottom with no gap between them.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4 bytes
    BmpError error = BmpError::none;
    // "No error.", or what was refused, naming the field and its value, such as
    // "bit count 30000 is not 1, 4, 8, 16, 24 or 32".
    std::string errorMessage = bmpErrorMessage(BmpError::none);

    bool ok() const { return error == BmpError::none; }
};

// Decodes any BMP that a picture viewer shows into RGBA, beside BmpReader, which keeps the
// stored bytes: 1-, 4- and 8-bit palette images (uncompressed or run-length), 16- and 32-bit
// images with or without bit fields, 24-bit images; info headers of 12 (OS/2), 40, 52, 56, 64,
// 108 and 124 bytes. Palettes are applied; bit-field values of any width are scaled to 0-255,
// correctly rounded; alpha is 255 unless the file has an alpha mask. Run-length pixels that
// the codes skip (by a delta or an early end of line) take palette entry 0, and run-length
// data that ends early leaves the rest so. Palette indices past the palette give opaque black.
//
// Refused, with nothing held: files cut short in their headers or uncompressed pixels, other
// bit counts, compressions or header sizes, a compression that does not fit the bit count,
// overlapping masks or masks wider than the pixel, a non-positive width or a zero height, a
// pixel offset past the end, and pictures of more than 2^29 pixels (2 GiB of RGBA) or over the
// caller's limits (0 or less: none).
SPHERES_IMAGE_EXPORT RgbaImage decodeBmpRgba(const unsigned char* data, std::size_t size,
                                             int maxWidth = 0, int maxHeight = 0);

// The same from a file. Reads no more of it than the image can use, so the memory taken is
// bounded by the image whatever the file's length; a path that names no regular file is
// refused without opening it.
SPHERES_IMAGE_EXPORT RgbaImage loadBmpRgba(const std::string& fileName, int maxWidth = 0,
                                           int maxHeight = 0);

}  // namespace spheres
