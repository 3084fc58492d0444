/*
 * Turns BMP data into an RGBA image with the top row first, from memory or from a file. Control
 * runs in two steps: parse checks the headers and fills a Header, then decode walks the pixels and
 * writes them through store, the one place that flips rows. Indexed pixels pass through the
 * palette, 16- and 32-bit ones through Channel masks. Decode leans on limits that parse has
 * proved, so it may run only after a successful parse. The file loader parses twice: once on the
 * leading bytes to learn how much to read, then again on the full data.
 */
#include <spheres/image/BmpRgba.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace spheres {

namespace {

// Values of the compression word. A 12-byte info header has no such word, so its Header keeps 0.
enum Compression : std::uint32_t {
    compressionRgb = 0,
    compressionRle8 = 1,
    compressionRle4 = 2,
    compressionBitFields = 3,
    compressionAlphaBitFields = 6
};

constexpr std::size_t fileHeaderSize = 14;
// At 4 bytes a pixel the output stays within 2^31 bytes. It also keeps decodeUncompressed's int
// offsets in range: the largest x is 2^29 - 1, and 4 * x is then 2147483644, just under the int
// maximum. Raising this limit means widening those offsets first.
constexpr long long maxPixels = 1LL << 29;

// Little-endian and unsigned; callers that need a signed field cast the result to int16_t.
std::uint32_t u16(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0] | p[1] << 8);
}

// Each byte is widened to unsigned before its shift, since a byte of 0x80 or more shifted by 24
// would not fit in a signed int.
std::uint32_t u32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The fixed width of ten characters matters: parse cuts the first six off to show a 16-bit value,
// so 0x00004D42 becomes 4D42.
std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(value));
    return text;
}

// One channel's mask: the value under it, shifted down, scaled to 0-255 with rounding.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    // 64 bits wide so that the scaling in expand cannot overflow, even for a mask that covers the
    // whole 32-bit pixel.
    std::uint64_t maxValue = 0;

    explicit Channel(std::uint32_t mask = 0) : mask(mask) {
        if (mask != 0) {
            // Ends only because the mask has a set bit. For 0x7C00 the shift becomes 10 and
            // maxValue 31.
            while (((mask >> shift) & 1) == 0) {
                ++shift;
            }
            maxValue = mask >> shift;
        }
    }
    // An empty mask yields absent, which lets the caller choose 0 for a missing colour and 255 for
    // a missing alpha. It also keeps the division below away from zero.
    std::uint8_t expand(std::uint32_t pixel, std::uint8_t absent) const {
        if (maxValue == 0) {
            return absent;
        }
        const std::uint64_t value = (pixel & mask) >> shift;
        // Adding half the divisor rounds to nearest: 16 of 31 gives (4080 + 15) / 31 = 132, and 31
        // of 31 gives exactly 255. A mask with gaps stays within 255 too, as value never exceeds
        // maxValue.
        return static_cast<std::uint8_t>((value * 255 + maxValue / 2) / maxValue);
    }
};

// What parse learns and decode reads. After a failed parse it may be only partly filled.
struct Header {
    std::uint32_t pixelOffset = 0;
    std::uint32_t infoSize = 0;
    int width = 0;
    int rows = 0;
    bool bottomUp = true;
    int bitCount = 0;
    std::uint32_t compression = 0;
    // A mask of zero means the channel is absent; without an alpha mask the pixels come out
    // opaque.
    std::uint32_t masks[4] = {};  // red, green, blue, alpha
    std::size_t paletteOffset = 0;
    std::size_t paletteEntrySize = 4;
    // Stays 0 above 8 bits per pixel, where no palette is read.
    std::size_t paletteEntries = 0;

    // Bytes per stored row, rounded up to a multiple of 4: 3 pixels of 24 bits are 72 bits, (72 +
    // 31) / 32 = 3 words, so 12 bytes.
    long long stride() const { return (static_cast<long long>(bitCount) * width + 31) / 32 * 4; }
    bool runLength() const {
        return compression == compressionRle8 || compression == compressionRle4;
    }
    // The most file bytes the image can use: a run-length code pair writes at least one
    // pixel, and each row may end with an end-of-line code.
    long long bytesNeeded() const {
        const long long pixelBytes =
            runLength() ? 2LL * width * rows + 2LL * rows + 2 : stride() * rows;
        return static_cast<long long>(pixelOffset) + pixelBytes;
    }
};

// Borrows the bytes and the image from its caller, so both must outlive it. Moving or resizing the
// byte buffer leaves data dangling.
class Decoder {
public:
    Decoder(const unsigned char* data, std::size_t size, RgbaImage& image)
        : data(data), size(size), image(image) {}

    // Without checkData, only the headers are checked: for a first part of a file.
    bool parse(Header& header, int maxWidth, int maxHeight, bool checkData = true);
    void decode(const Header& header);

private:
    // Replaces the whole image, so a failure never leaves half a result behind. The false it
    // returns lets a check report and leave in one statement.
    bool fail(BmpError error, const std::string& message) {
        image = RgbaImage();
        image.error = error;
        image.errorMessage = message;
        return false;
    }
    // The count is measured from the start of the file, not from the current position, so callers
    // pass the end offset of the part they are about to read.
    bool needs(std::size_t bytes, const char* what) {
        if (size >= bytes) {
            return true;
        }
        return fail(BmpError::truncated, "file of " + std::to_string(size) + " bytes ends in " +
                                             what + ", which needs " + std::to_string(bytes));
    }
    bool parseMasks(Header& header);
    void readPalette(const Header& header);
    void decodeUncompressed(const Header& header);
    void decodeRunLength(const Header& header);
    void store(int fileRow, int x, std::uint32_t r, std::uint32_t g, std::uint32_t b,
               std::uint32_t a);
    void storeIndex(int fileRow, int x, std::uint32_t index);

    const unsigned char* data;
    std::size_t size;
    RgbaImage& image;
    // Copied from the header by decode before any pixel is written, because store has no Header to
    // ask.
    bool bottomUp = true;
    std::vector<std::uint8_t> palette;  // R, G, B per entry
};

bool Decoder::parse(Header& header, int maxWidth, int maxHeight, bool checkData) {
    if (!needs(2, "the signature")) {
        return false;
    }
    if (data[0] != 'B' || data[1] != 'M') {
        return fail(BmpError::badSignature,
                    "signature 0x" + hex(u16(data)).substr(6) + " is not \"BM\" (0x4D42)");
    }
    // Four bytes beyond the file header, 18 in total, cover the info header's size word at offset
    // 14, which decides the layout of the rest.
    if (!needs(fileHeaderSize + 4, "the file header")) {
        return false;
    }
    header.pixelOffset = u32(data + 10);
    header.infoSize = u32(data + 14);
    const std::uint32_t size_ = header.infoSize;
    // Besides choosing the layout, this list bounds the reads below: a size other than 12 is at
    // least 40, so the fields up to info + 36 lie inside the header that is checked next.
    if (size_ != 12 && size_ != 40 && size_ != 52 && size_ != 56 && size_ != 64 && size_ != 108 &&
        size_ != 124) {
        return fail(BmpError::unsupportedHeader, "info header size " + std::to_string(size_) +
                                                     " is not 12, 40, 52, 56, 64, 108 or 124");
    }
    if (!needs(fileHeaderSize + header.infoSize, "the info header")) {
        return false;
    }
    const unsigned char* info = data + fileHeaderSize;
    long long width = 0;
    long long height = 0;
    std::uint32_t coloursUsed = 0;
    // The short header stores 16-bit sizes and three-byte palette entries, and has neither a
    // compression word nor a colour count.
    if (header.infoSize == 12) {
        width = static_cast<std::int16_t>(u16(info + 4));
        height = static_cast<std::int16_t>(u16(info + 6));
        header.bitCount = static_cast<int>(u16(info + 10));
        header.paletteEntrySize = 3;
    } else {
        width = static_cast<std::int32_t>(u32(info + 4));
        height = static_cast<std::int32_t>(u32(info + 8));
        header.bitCount = static_cast<int>(u16(info + 14));
        header.compression = u32(info + 16);
        coloursUsed = u32(info + 32);
    }
    const int bits = header.bitCount;
    // The pixel switch in decodeUncompressed handles exactly these counts, with 16 and 32 sharing
    // its default case. A new count needs a case there as well.
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return fail(BmpError::unsupportedFormat,
                    "bit count " + std::to_string(bits) + " is not 1, 4, 8, 16, 24 or 32");
    }
    const std::uint32_t compression = header.compression;
    const std::string compressionText = "compression " + std::to_string(compression);
    if (compression == compressionRle8 && bits != 8) {
        return fail(BmpError::unsupportedCompression,
                    compressionText + " (RLE8) needs bit count 8, not " + std::to_string(bits));
    }
    if (compression == compressionRle4 && bits != 4) {
        return fail(BmpError::unsupportedCompression,
                    compressionText + " (RLE4) needs bit count 4, not " + std::to_string(bits));
    }
    if ((compression == compressionBitFields || compression == compressionAlphaBitFields) &&
        bits != 16 && bits != 32) {
        return fail(BmpError::unsupportedCompression, compressionText +
                                                          " (bit fields) needs bit count 16 "
                                                          "or 32, not " +
                                                          std::to_string(bits));
    }
    if (compression != compressionRgb && compression != compressionRle8 &&
        compression != compressionRle4 && compression != compressionBitFields &&
        compression != compressionAlphaBitFields) {
        return fail(BmpError::unsupportedCompression,
                    compressionText +
                        " is not 0 (none), 1 (RLE8), 2 (RLE4), 3 (bit fields) or "
                        "6 (bit fields with alpha)");
    }
    // Also settles where the palette begins, since masks may stand between the info header and the
    // palette.
    if (!parseMasks(header)) {
        return false;
    }

    if (width <= 0) {
        return fail(BmpError::invalidSize, "width " + std::to_string(width) + " is not positive");
    }
    if (height == 0) {
        return fail(BmpError::invalidSize, "height 0 holds no rows");
    }
    header.width = static_cast<int>(width);
    header.bottomUp = height > 0;
    // Negated in 64 bits, because the lowest 32-bit height has no positive 32-bit counterpart.
    const long long rows = height < 0 ? -height : height;
    // Neither factor exceeds 2^31, so the product fits in 64 bits. Once it passes, rows is at most
    // 2^29 and the cast to int below loses nothing.
    if (width * rows > maxPixels) {
        return fail(BmpError::invalidSize, "width " + std::to_string(width) + " by height " +
                                               std::to_string(rows) + " is more than 2^29 pixels");
    }
    header.rows = static_cast<int>(rows);
    if (maxWidth > 0 && width > maxWidth) {
        return fail(
            BmpError::overSizeLimit,
            "width " + std::to_string(width) + " is over the limit of " + std::to_string(maxWidth));
    }
    if (maxHeight > 0 && rows > maxHeight) {
        return fail(BmpError::overSizeLimit, "height " + std::to_string(rows) +
                                                 " is over the limit of " +
                                                 std::to_string(maxHeight));
    }
    if (bits <= 8) {
        const std::size_t most = std::size_t(1) << bits;
        // A count of zero or one too large for the bit depth means a full palette. With 4 bits, 0
        // gives 16 entries, 10 gives 10 and 300 gives 16.
        header.paletteEntries = coloursUsed != 0 && coloursUsed < most ? coloursUsed : most;
    }
    // The checks below compare against the size of the data held, which would wrongly refuse a
    // file of which only the beginning has been read.
    if (!checkData) {
        return true;
    }
    // Must come before the length check, whose message subtracts the offset from the unsigned size
    // and would wrap around otherwise.
    if (header.pixelOffset > size) {
        return fail(BmpError::invalidPixelOffset,
                    "pixel data offset " + std::to_string(header.pixelOffset) +
                        " lies past the end of the file (" + std::to_string(size) + " bytes)");
    }
    // For 24 bits, width 3 and 2 rows the pixels need 12 + 9 = 21 bytes, not 24. Run-length data
    // has no length known in advance, so it is not measured here; decodeRunLength stops at the end
    // of the data instead.
    if (!header.runLength()) {
        // The last row's padding may be missing.
        const long long needed = static_cast<long long>(header.pixelOffset) +
                                 header.stride() * (rows - 1) +
                                 (static_cast<long long>(bits) * width + 7) / 8;
        if (static_cast<long long>(size) < needed) {
            return fail(BmpError::truncated,
                        "pixel data of " + std::to_string(size - header.pixelOffset) +
                            " bytes is shorter than the " +
                            std::to_string(needed - header.pixelOffset) + " the image needs");
        }
    }
    return true;
}

// Fills the masks from the file or from the defaults for 16 and 32 bits, sets the palette offset,
// and then checks the masks. It relies on parse having already verified that the info header is
// present.
bool Decoder::parseMasks(Header& header) {
    std::size_t afterInfo = fileHeaderSize + header.infoSize;
    const bool bitFields = header.compression == compressionBitFields ||
                           header.compression == compressionAlphaBitFields;
    if (bitFields) {
        // A 40-byte header is followed by the masks; larger ones hold them.
        const unsigned char* masks = data + fileHeaderSize + 40;
        // Headers of 56, 108 and 124 bytes hold four masks and one of 52 holds three, all starting
        // at file offset 54. The 40- and 64-byte headers hold none and are dealt with below.
        std::size_t count = header.infoSize >= 56 ? 4 : header.infoSize >= 52 ? 3 : 0;
        if (header.infoSize == 40 || header.infoSize == 64) {
            count = header.compression == compressionAlphaBitFields ? 4 : 3;
            masks = data + afterInfo;
            // The palette starts after the masks, so its offset moves with them: three masks
            // behind a 40-byte header put it at 54 + 12 = 66.
            afterInfo += 4 * count;
            if (!needs(afterInfo, "the bit-field masks")) {
                return false;
            }
        }
        for (std::size_t i = 0; i < count; ++i) {
            header.masks[i] = u32(masks + 4 * i);
        }
    } else if (header.bitCount == 16) {
        // Five bits per channel. The top bit belongs to no mask and is ignored, and alpha stays
        // absent.
        header.masks[0] = 0x7C00;
        header.masks[1] = 0x03E0;
        header.masks[2] = 0x001F;
    } else if (header.bitCount == 32) {
        header.masks[0] = 0x00FF0000;
        header.masks[1] = 0x0000FF00;
        header.masks[2] = 0x000000FF;
    }
    header.paletteOffset = afterInfo;

    static const char* const names[] = {"red", "green", "blue", "alpha"};
    // Computed in 64 bits because shifting a 32-bit one by 32 places is undefined. For 16 bits the
    // range is 0xFFFF, so a mask of 0x10000 is refused.
    const std::uint64_t pixelRange = (std::uint64_t(1) << header.bitCount) - 1;
    for (int i = 0; i < 4; ++i) {
        if (header.masks[i] > pixelRange) {
            return fail(BmpError::unsupportedBitFields,
                        std::string(names[i]) + " mask " + hex(header.masks[i]) +
                            " has bits beyond the " + std::to_string(header.bitCount) +
                            "-bit pixel");
        }
        // Comparing with the earlier masks covers each pair once. Absent masks are zero and
        // overlap nothing.
        for (int j = 0; j < i; ++j) {
            if ((header.masks[i] & header.masks[j]) != 0) {
                return fail(BmpError::unsupportedBitFields,
                            std::string(names[j]) + " mask " + hex(header.masks[j]) + " and " +
                                names[i] + " mask " + hex(header.masks[i]) + " overlap");
            }
        }
    }
    return true;
}

void Decoder::readPalette(const Header& header) {
    // Entries cut off by the pixel data or the end of the file are taken as missing.
    const std::size_t end = std::min<std::size_t>(header.pixelOffset, size);
    // Tested before subtracting, since the values are unsigned: pixel data that starts before the
    // palette leaves no room rather than a huge one.
    const std::size_t room = end > header.paletteOffset ? end - header.paletteOffset : 0;
    const std::size_t entries = std::min(header.paletteEntries, room / header.paletteEntrySize);
    // Sized for 256 entries whatever the bit depth, so an index of up to 255 is valid in
    // storeIndex without a check. Missing entries stay black.
    palette.assign(3 * 256, 0);
    for (std::size_t i = 0; i < entries; ++i) {
        const unsigned char* entry = data + header.paletteOffset + i * header.paletteEntrySize;
        // Entries are stored blue first; the fourth byte, where there is one, is skipped.
        palette[3 * i] = entry[2];
        palette[3 * i + 1] = entry[1];
        palette[3 * i + 2] = entry[0];
    }
}

// Takes the row as numbered in the file and places it in the top-down image. There is no bounds
// check: fileRow and x must lie inside the image, as the loops of both decoders ensure.
void Decoder::store(int fileRow, int x, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                    std::uint32_t a) {
    // In a bottom-up image of height 3, file row 0 goes to row 2 and file row 2 to row 0.
    const int row = bottomUp ? image.height - 1 - fileRow : fileRow;
    std::uint8_t* pixel =
        image.pixels.data() + (static_cast<std::size_t>(row) * image.width + x) * 4;
    pixel[0] = static_cast<std::uint8_t>(r);
    pixel[1] = static_cast<std::uint8_t>(g);
    pixel[2] = static_cast<std::uint8_t>(b);
    pixel[3] = static_cast<std::uint8_t>(a);
}

void Decoder::storeIndex(int fileRow, int x, std::uint32_t index) {
    const std::uint8_t* colour = palette.data() + 3 * index;
    store(fileRow, x, colour[0], colour[1], colour[2], 255);
}

// Reads without bounds checks, relying on the length check in parse. It touches no row padding,
// which is why the last row's may be absent.
void Decoder::decodeUncompressed(const Header& header) {
    const Channel red(header.masks[0]);
    const Channel green(header.masks[1]);
    const Channel blue(header.masks[2]);
    const Channel alpha(header.masks[3]);
    const std::size_t stride = static_cast<std::size_t>(header.stride());
    for (int fileRow = 0; fileRow < header.rows; ++fileRow) {
        const unsigned char* in = data + header.pixelOffset + fileRow * stride;
        for (int x = 0; x < header.width; ++x) {
            switch (header.bitCount) {
                case 1:
                    // The leftmost pixel is in the highest bit: x = 10 reads byte 1 shifted right
                    // by 5.
                    storeIndex(fileRow, x, (in[x / 8] >> (7 - x % 8)) & 1);
                    break;
                case 4:
                    // The left pixel of each pair is in the high four bits.
                    storeIndex(fileRow, x, (in[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF);
                    break;
                case 8:
                    storeIndex(fileRow, x, in[x]);
                    break;
                case 24:
                    store(fileRow, x, in[3 * x + 2], in[3 * x + 1], in[3 * x], 255);
                    break;
                default: {
                    const std::uint32_t pixel =
                        header.bitCount == 16 ? u16(in + 2 * x) : u32(in + 4 * x);
                    // Alpha falls back to 255, so a 32-bit image without an alpha mask is opaque
                    // whatever its unused byte holds.
                    store(fileRow, x, red.expand(pixel, 0), green.expand(pixel, 0),
                          blue.expand(pixel, 0), alpha.expand(pixel, 255));
                }
            }
        }
    }
}

// Decodes into palette indices first and colours them afterwards. Pixels that the codes skip or
// never reach keep index 0 and so take the first palette colour, opaque. Data that ends early is
// accepted in the same way.
void Decoder::decodeRunLength(const Header& header) {
    const bool four = header.compression == compressionRle4;
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(header.width) * header.rows, 0);
    long long x = 0;
    long long y = 0;
    auto put = [&](std::uint32_t index) {
        // A run that passes the right edge is dropped, not wrapped to the next row; x still
        // advances until an end-of-line code resets it. Deltas can push x or y outside too, so
        // both bounds are tested on each write.
        if (x < header.width && y < header.rows) {
            indices[static_cast<std::size_t>(y) * header.width + x] =
                static_cast<std::uint8_t>(index);
        }
        ++x;
    };
    std::size_t in = header.pixelOffset;
    // Checking y here ends the loop once an end-of-line or delta code moves below the last row.
    // Each pass consumes at least two bytes, so it also ends on data without an end code.
    while (in + 1 < size && y < header.rows) {
        const unsigned first = data[in];
        const unsigned second = data[in + 1];
        in += 2;
        if (first > 0) {
            for (unsigned i = 0; i < first; ++i) {
                // With 4-bit codes the two halves of the byte alternate: count 5 with byte 0x12
                // writes 1, 2, 1, 2, 1.
                put(four ? (i % 2 == 0 ? second >> 4 : second & 0xF) : second);
            }
        } else if (second == 0) {
            x = 0;
            ++y;
        } else if (second == 1) {
            break;
        } else if (second == 2) {
            // A delta needs two more bytes, right then along the file's row order; if they are cut
            // off, decoding ends with what has been written.
            if (in + 1 >= size) {
                break;
            }
            x += data[in];
            y += data[in + 1];
            in += 2;
        } else {
            // An absolute run, padded to a whole number of 16-bit words.
            const std::size_t bytes = four ? (second + 1) / 2 : second;
            // The bound on the input is tested per pixel, so a run cut off by the end of the data
            // still writes what is there. Five 4-bit pixels take 3 bytes, and one byte of padding
            // brings the step to 4.
            for (unsigned i = 0; i < second && in + (four ? i / 2 : i) < size; ++i) {
                const unsigned value = four ? data[in + i / 2] : data[in + i];
                put(four ? (i % 2 == 0 ? value >> 4 : value & 0xF) : value);
            }
            in += bytes + (bytes & 1);
        }
    }
    for (int fileRow = 0; fileRow < header.rows; ++fileRow) {
        for (int column = 0; column < header.width; ++column) {
            storeIndex(fileRow, column,
                       indices[static_cast<std::size_t>(fileRow) * header.width + column]);
        }
    }
}

// Sets the image size and row direction before decoding, because store computes its target from
// them. The pixel array is allocated once at full size.
void Decoder::decode(const Header& header) {
    image.width = header.width;
    image.height = header.rows;
    bottomUp = header.bottomUp;
    image.pixels.assign(static_cast<std::size_t>(header.width) * header.rows * 4, 0);
    if (header.bitCount <= 8) {
        readPalette(header);
    }
    if (header.runLength()) {
        decodeRunLength(header);
    } else {
        decodeUncompressed(header);
    }
}

// For failures outside the decoder, such as opening or reading the file, which carry the general
// message instead of one with the offending values.
RgbaImage failed(BmpError error) {
    RgbaImage image;
    image.error = error;
    image.errorMessage = bmpErrorMessage(error);
    return image;
}

}  // namespace

// On failure the returned image carries the error and a message with the values found, so callers
// must look at the error before using the pixels.
RgbaImage decodeBmpRgba(const unsigned char* data, std::size_t size, int maxWidth, int maxHeight) {
    RgbaImage image;
    Decoder decoder(data, size, image);
    Header header;
    if (decoder.parse(header, maxWidth, maxHeight)) {
        decoder.decode(header);
    }
    return image;
}

RgbaImage loadBmpRgba(const std::string& fileName, int maxWidth, int maxHeight) {
    // Opening a FIFO or a device to read can block for ever; a missing file is left to the open.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(fileName, error);
    if (!error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        return failed(BmpError::notRegularFile);
    }
    std::ifstream file(fileName, std::ios::binary);
    if (!file) {
        return failed(BmpError::openFailed);
    }
    file.seekg(0, std::ios::end);
    // A stream that cannot seek reports a negative position, which is caught before it could
    // become a huge buffer size.
    const long long length = static_cast<long long>(file.tellg());
    if (length < 0) {
        return failed(BmpError::readFailed);
    }
    // The headers (with the largest info header, masks and palette) first; they say how much
    // more the image can use.
    constexpr long long headerBytes = fileHeaderSize + 124 + 16 + 256 * 4;
    // The limit is 14 + 124 + 16 + 1024 = 1178 bytes, enough for the longest headers and masks
    // accepted. If the first parse finds a header cut off, the file itself is therefore that
    // short.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(std::min(length, headerBytes)));
    file.seekg(0);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        return failed(BmpError::readFailed);
    }
    RgbaImage image;
    Decoder decoder(bytes.data(), bytes.size(), image);
    Header header;
    // Refusing bad headers and images over the limits here avoids reading their pixel data.
    if (!decoder.parse(header, maxWidth, maxHeight, false)) {
        return image;
    }
    // Bytes after the image are left unread. If the file is shorter than the image needs, its real
    // length is used, so the second parse reports true sizes.
    const long long wanted = std::min(length, header.bytesNeeded());
    if (wanted > static_cast<long long>(bytes.size())) {
        const std::size_t held = bytes.size();
        bytes.resize(static_cast<std::size_t>(wanted));
        // Continues where the first read stopped, so no seek is needed and the bytes held are not
        // read again.
        file.read(reinterpret_cast<char*>(bytes.data() + held),
                  static_cast<std::streamsize>(wanted - static_cast<long long>(held)));
        if (!file) {
            return failed(BmpError::readFailed);
        }
    }
    // Starts a new Decoder, since the resize may have moved the bytes the first one points to. Its
    // parse includes the data checks that were put off above.
    return decodeBmpRgba(bytes.data(), bytes.size(), maxWidth, maxHeight);
}

}  // namespace spheres
