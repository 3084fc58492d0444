/*
 * Turns a BMP, from memory or from a file on disk, into top-down rows of four bytes per pixel:
 * red, green, blue, alpha. Both ways in run the same chain: HeaderParser fills a Header from the
 * first bytes, checkPixelData holds it against the length of the file, allocatePicture gets the
 * memory and chooseConversion picks a row function with its palette or channels. Only then are
 * pixels touched, either row by row through that function or by RunLengthDecoder, which keeps its
 * position so that codes may arrive in pieces. The later steps do no format checks of their own,
 * so they rely on this order. A refusal at any step comes back as an RgbaImage that holds an error
 * and a message.
 */
#include <spheres/image/BmpRgba.h>

#include "BmpHeader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace spheres {

namespace {

using detail::BmpCheck;
using detail::BmpFields;
using detail::bmpFileHeaderSize;
using detail::readU16;
using detail::readU32;
using detail::refuse;

// At four bytes per pixel this caps the output at 4 * 2^29 = 2^31 bytes, which is the bound parse
// hands to checkImageSize.
constexpr long long maxPixels = 1LL << 29;
// The largest info header, its masks and a full palette: every byte the headers can use.
constexpr std::size_t headerBytes = bmpFileHeaderSize + 124 + 16 + 256 * 4;

// The result has a fixed width of ten characters, "0x" and eight digits. parse counts on that when
// it cuts the signature's four digits out with substr(6).
std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(value));
    return text;
}

// What parse learns from the headers, and all that the later steps know of the format. After a
// refusal it may be filled in part, so it is to be used only when parse returned an ok check.
struct Header {
    BmpFields fields;
    detail::ImageSize size;
    int bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t masks[4] = {};  // red, green, blue, alpha
    std::size_t paletteOffset = 0;
    // Three bytes after a 12-byte info header, four after the others; readPalette steps by it.
    std::size_t paletteEntrySize = 4;
    // Stays 0 above 8 bits per pixel, where no palette is read.
    std::size_t paletteEntries = 0;

    // Distance between stored rows, rounded up to a multiple of 4 bytes. A 24-bit row of 5 pixels
    // has 120 bits: (120 + 31) / 32 = 4 words, so 16 bytes.
    long long stride() const {
        return (static_cast<long long>(bitCount) * size.width + 31) / 32 * 4;
    }
    // Bytes of a row that carry pixels, without the padding: 15 for that 24-bit row of 5 pixels,
    // and 3 for 5 pixels of 4 bits, whose last half byte is unused.
    long long rowBytes() const { return (static_cast<long long>(bitCount) * size.width + 7) / 8; }
    bool runLength() const {
        return compression == detail::compressionRle8 || compression == detail::compressionRle4;
    }
    bool bitFields() const {
        return compression == detail::compressionBitFields ||
               compression == detail::compressionAlphaBitFields;
    }
    // Both factors are widened before they are multiplied, as the product can reach 2^31 and would
    // not fit an int.
    std::size_t outputBytes() const {
        return static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.rows) * 4;
    }
};

// Checks what bytes, the first size bytes of a file, say of it: for a whole file in memory
// or for the first part of one on disk.
class HeaderParser {
public:
    // Keeps the pointer and copies nothing, so the bytes must outlive the parser. A null pointer
    // with size 0 is fine: the first has() call refuses it before data is read.
    HeaderParser(const unsigned char* data, std::size_t size) : data(data), size(size) {}

    BmpCheck parse(const BmpRgbaLimits& limits, Header& header);

private:
    // bytes counts from the start of the file, not from the field in question. check is written on
    // failure only. The message may call size the length of the file even when just the head was
    // handed in: the head buffer is larger than any count asked for here, so falling short means
    // that the file itself ends there.
    bool has(std::size_t bytes, const char* what, BmpCheck& check) const {
        if (size >= bytes) {
            return true;
        }
        check = refuse(BmpError::truncated, "file of " + std::to_string(size) + " bytes ends in " +
                                                what + ", which needs " + std::to_string(bytes));
        return false;
    }
    BmpCheck checkFormat(const Header& header) const;
    BmpCheck readMasks(Header& header) const;

    const unsigned char* data;
    std::size_t size;
};

// Goes from the front of the file to the back, and each has() call vouches for the bytes that the
// next reads use. A new read therefore belongs behind a has() call that covers it.
BmpCheck HeaderParser::parse(const BmpRgbaLimits& limits, Header& header) {
    BmpCheck check;
    if (!has(2, "the signature", check)) {
        return check;
    }
    if (data[0] != 'B' || data[1] != 'M') {
        // readU16 puts the second byte on top, so the bytes 'B', 'M' would print as 4D42, the form
        // that the message compares with.
        return refuse(BmpError::badSignature,
                      "signature 0x" + hex(readU16(data)).substr(6) + " is not \"BM\" (0x4D42)");
    }
    // The four bytes after the file header are the info header's own size, which must be known
    // before the rest can be asked for.
    if (!has(bmpFileHeaderSize + 4, "the file header", check)) {
        return check;
    }
    const std::uint32_t infoSize = readU32(data + bmpFileHeaderSize);
    // Testing the size against this list first also keeps the sum in the next has() call small,
    // whatever the 32-bit field holds.
    if (infoSize != 12 && infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 64 &&
        infoSize != 108 && infoSize != 124) {
        return refuse(BmpError::unsupportedHeader, "info header size " + std::to_string(infoSize) +
                                                       " is not 12, 40, 52, 56, 64, 108 or 124");
    }
    if (!has(bmpFileHeaderSize + infoSize, "the info header", check)) {
        return check;
    }
    header.fields = detail::readBmpFields(data, detail::InfoLayout::bySize);
    header.bitCount = header.fields.bitCount;
    header.compression = header.fields.compression;
    header.paletteEntrySize = infoSize == 12 ? 3 : 4;
    check = checkFormat(header);
    // readMasks shifts by the bit count, so it must not run on one that checkFormat has refused.
    if (check.ok()) {
        check = readMasks(header);
    }
    if (!check.ok()) {
        return check;
    }

    detail::SizeRules rules;
    // The picture held is RGBA whatever the file stores, so a 1-bit file is measured at 32 bits
    // per pixel too.
    rules.heldBitsPerPixel = 32;
    rules.maxHeldBytes = 4 * maxPixels;
    rules.maxHeldText = "2^29 pixels";
    rules.maxWidth = limits.maxWidth;
    rules.maxHeight = limits.maxHeight;
    rules.maxPixels = limits.maxPixels;
    check = detail::checkImageSize(header.fields.width, header.fields.height, rules, header.size);
    if (!check.ok()) {
        return check;
    }
    if (header.bitCount <= 8) {
        // A colour count of 0, or one above what the bit count can index, means a full palette.
        // With 4 bits, 0 and 300 both give 16 entries, while 10 gives 10.
        const std::size_t most = std::size_t(1) << header.bitCount;
        const std::uint32_t used = header.fields.coloursUsed;
        header.paletteEntries = used != 0 && used < most ? used : most;
    }
    return {};
}

// An ok result promises one of six bit counts and a compression that fits it. chooseConversion
// leans on this: its default case takes whatever is not 1, 4, 8 or 24 bits to be 16 or 32.
BmpCheck HeaderParser::checkFormat(const Header& header) const {
    const int bits = header.bitCount;
    const std::uint32_t compression = header.compression;
    const std::string compressionText = "compression " + std::to_string(compression);
    // Embedded JPEG or PNG data comes with a bit count of 0, so these go before the bit count.
    if (compression == detail::compressionJpeg) {
        return refuse(BmpError::unsupportedCompression,
                      compressionText + " (JPEG) is not supported");
    }
    if (compression == detail::compressionPng) {
        return refuse(BmpError::unsupportedCompression,
                      compressionText + " (PNG) is not supported");
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return refuse(BmpError::unsupportedFormat,
                      "bit count " + std::to_string(bits) + " is not 1, 4, 8, 16, 24 or 32");
    }
    if (compression == detail::compressionRle8 && bits != 8) {
        return refuse(BmpError::unsupportedCompression,
                      compressionText + " (RLE8) needs bit count 8, not " + std::to_string(bits));
    }
    if (compression == detail::compressionRle4 && bits != 4) {
        return refuse(BmpError::unsupportedCompression,
                      compressionText + " (RLE4) needs bit count 4, not " + std::to_string(bits));
    }
    if (header.bitFields() && bits != 16 && bits != 32) {
        return refuse(BmpError::unsupportedCompression,
                      compressionText + " (bit fields) needs bit count 16 or 32, not " +
                          std::to_string(bits));
    }
    // Known compressions with an unsuitable bit count were refused above with a message of their
    // own, so what arrives here is a number outside the known set, such as 7.
    if (compression != detail::compressionRgb && !header.runLength() && !header.bitFields()) {
        return refuse(BmpError::unsupportedCompression,
                      compressionText +
                          " is not 0 (none), 1 (RLE8), 2 (RLE4), 3 (bit fields) or "
                          "6 (bit fields with alpha)");
    }
    return {};
}

// Settles the masks and, with them, where the palette starts, then tests the masks. Masks that no
// branch sets stay 0, which later reads as an absent channel.
BmpCheck HeaderParser::readMasks(Header& header) const {
    const std::uint32_t infoSize = header.fields.infoSize;
    std::size_t afterInfo = bmpFileHeaderSize + infoSize;
    if (header.bitFields()) {
        // A 40-byte header is followed by the masks; larger ones hold them.
        const unsigned char* masks = data + bmpFileHeaderSize + 40;
        // Headers of 56 bytes and more have room for an alpha mask at offset 66; one of 52 bytes
        // ends after blue, so its alpha stays absent even with compression 6.
        std::size_t count = infoSize >= 56 ? 4 : infoSize >= 52 ? 3 : 0;
        // A 64-byte header is handled like the 40-byte one, with its masks behind it: they start
        // at offset 78 instead of 54. Those bytes lie past what parse has checked, hence the has()
        // call here. Moving afterInfo puts the palette offset behind the masks as well.
        if (infoSize == 40 || infoSize == 64) {
            count = header.compression == detail::compressionAlphaBitFields ? 4 : 3;
            masks = data + afterInfo;
            afterInfo += 4 * count;
            BmpCheck check;
            if (!has(afterInfo, "the bit-field masks", check)) {
                return check;
            }
        }
        for (std::size_t i = 0; i < count; ++i) {
            header.masks[i] = readU32(masks + 4 * i);
        }
    } else if (header.bitCount == 16) {
        // Without bit fields a 16-bit pixel is five bits per channel and its top bit is ignored.
        header.masks[0] = 0x7C00;
        header.masks[1] = 0x03E0;
        header.masks[2] = 0x001F;
    } else if (header.bitCount == 32) {
        // The alpha mask is left at 0, so the fourth byte of a plain 32-bit pixel is ignored and
        // the picture comes out opaque.
        header.masks[0] = 0x00FF0000;
        header.masks[1] = 0x0000FF00;
        header.masks[2] = 0x000000FF;
    }
    header.paletteOffset = afterInfo;

    static const char* const names[] = {"red", "green", "blue", "alpha"};
    // The shift is done in 64 bits because a 32-bit value must not be shifted by 32. It gives
    // 0xFFFF for 16-bit pixels and 0xFFFFFFFF for 32-bit ones.
    const std::uint64_t pixelRange = (std::uint64_t(1) << header.bitCount) - 1;
    for (int i = 0; i < 4; ++i) {
        if (header.masks[i] > pixelRange) {
            return refuse(BmpError::unsupportedBitFields,
                          std::string(names[i]) + " mask " + hex(header.masks[i]) +
                              " has bits beyond the " + std::to_string(header.bitCount) +
                              "-bit pixel");
        }
        // Compares each mask with those before it, so every pair is met once. Absent masks are 0
        // and overlap with nothing.
        for (int j = 0; j < i; ++j) {
            if ((header.masks[i] & header.masks[j]) != 0) {
                return refuse(BmpError::unsupportedBitFields,
                              std::string(names[j]) + " mask " + hex(header.masks[j]) + " and " +
                                  names[i] + " mask " + hex(header.masks[i]) + " overlap");
            }
        }
    }
    return {};
}

// What the pixel data of a file of fileLength bytes must hold, once the headers are known.
BmpCheck checkPixelData(const Header& header, long long fileLength) {
    // fileLength is the length of the whole file, even if the header was parsed from its first
    // bytes alone. The readers subtract the pixel offset from that length without a test of their
    // own, which is sound only after this check.
    const long long offset = header.fields.pixelOffset;
    BmpCheck check = detail::checkPixelOffset(offset, fileLength);
    if (!check.ok()) {
        return check;
    }
    const long long pixels = static_cast<long long>(header.size.width) * header.size.rows;
    // Run-length data has no fixed size per row, so only a lower bound on the code bytes can be
    // tested.
    if (header.runLength()) {
        return detail::checkRunLengthCover(pixels, fileLength - offset);
    }
    // The last row's padding may be missing.
    const long long needed = header.stride() * (header.size.rows - 1) + header.rowBytes();
    // For a 24-bit picture of 5 x 2 pixels the need is 16 * 1 + 15 = 31 bytes, one less than two
    // full strides.
    if (fileLength - offset < needed) {
        return refuse(BmpError::truncated, "pixel data of " + std::to_string(fileLength - offset) +
                                               " bytes is shorter than the " +
                                               std::to_string(needed) + " the image needs");
    }
    return {};
}

// One channel of a bit-field pixel: the value under its mask, scaled to 0-255 with rounding.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint64_t maxValue = 0;

    // Counts the zero bits below the mask: 0x7C00 gives shift 10 and maxValue 31. A mask of 0 has
    // to skip the loop, which would find no set bit to stop at.
    explicit Channel(std::uint32_t mask = 0) : mask(mask) {
        if (mask != 0) {
            while (((mask >> shift) & 1) == 0) {
                ++shift;
            }
            maxValue = mask >> shift;
        }
    }
    // absent is the answer for a channel without a mask. Adding half of maxValue before the
    // division rounds to nearest: 16 of 31 gives (4080 + 15) / 31 = 132, and 31 of 31 gives 255.
    // The product needs 64 bits, since a wide mask times 255 exceeds 32.
    std::uint8_t expand(std::uint32_t pixel, std::uint8_t absent) const {
        if (maxValue == 0) {
            return absent;
        }
        const std::uint64_t value = (pixel & mask) >> shift;
        return static_cast<std::uint8_t>((value * 255 + maxValue / 2) / maxValue);
    }
};

// How the rows of one picture become RGBA: a loop of its own per pixel format, chosen once,
// so that no pixel pays for a test of the format.
struct Conversion {
    using RowFunction = void (*)(const unsigned char* in, std::uint8_t* out, int width,
                                 const Conversion& conversion);

    // Called with the conversion it belongs to as the last argument, which is how a plain function
    // gets at the palette and the channels.
    RowFunction row = nullptr;
    std::uint8_t palette[256][4] = {};  // R, G, B, A
    Channel channels[4];                // red, green, blue, alpha
    // For masks of 8 bits on byte boundaries: the byte of the pixel each channel is, with
    // 4 for an absent alpha.
    int bytes[4] = {};
};

// The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 and shifts it right by 7
// - 2 = 5. Like the other row functions, it reads only the bytes that hold pixels, so the padding
// may be absent.
void rowOneBit(const unsigned char* in, std::uint8_t* out, int width, const Conversion& c) {
    for (int x = 0; x < width; ++x) {
        std::memcpy(out + 4 * x, c.palette[(in[x >> 3] >> (7 - (x & 7))) & 1], 4);
    }
}

// The left pixel of each pair is the high half of the byte: x = 4 takes the high half of byte 2
// and x = 5 the low half.
void rowFourBit(const unsigned char* in, std::uint8_t* out, int width, const Conversion& c) {
    for (int x = 0; x < width; ++x) {
        const unsigned byte = in[x >> 1];
        std::memcpy(out + 4 * x, c.palette[(x & 1) != 0 ? byte & 0xF : byte >> 4], 4);
    }
}

// Any byte is a valid index, because readPalette fills all 256 slots however few the file has.
void rowEightBit(const unsigned char* in, std::uint8_t* out, int width, const Conversion& c) {
    for (int x = 0; x < width; ++x) {
        std::memcpy(out + 4 * x, c.palette[in[x]], 4);
    }
}

void rowTwentyFourBit(const unsigned char* in, std::uint8_t* out, int width, const Conversion&) {
    for (int x = 0; x < width; ++x) {
        // The file stores blue first, so the outer two bytes change places.
        out[4 * x] = in[3 * x + 2];
        out[4 * x + 1] = in[3 * x + 1];
        out[4 * x + 2] = in[3 * x];
        out[4 * x + 3] = 255;
    }
}

// 32-bit pixels whose masks are whole bytes: each channel is one byte of the pixel.
template <bool alpha>
void rowByteChannels(const unsigned char* in, std::uint8_t* out, int width, const Conversion& c) {
    const int red = c.bytes[0];
    const int green = c.bytes[1];
    const int blue = c.bytes[2];
    const int alphaByte = c.bytes[3];
    for (int x = 0; x < width; ++x) {
        const unsigned char* pixel = in + 4 * x;
        out[4 * x] = pixel[red];
        out[4 * x + 1] = pixel[green];
        out[4 * x + 2] = pixel[blue];
        // alpha is fixed at compile time. When it is false the pixel is not indexed with
        // alphaByte, which is then -1.
        out[4 * x + 3] = alpha ? pixel[alphaByte] : 255;
    }
}

// 16- and 32-bit pixels with masks of any width.
template <int bytesPerPixel>
void rowBitFields(const unsigned char* in, std::uint8_t* out, int width, const Conversion& c) {
    for (int x = 0; x < width; ++x) {
        // The bytes are put together low byte first whatever the host's byte order, so the masks
        // apply to the value as the file means it.
        const std::uint32_t pixel = bytesPerPixel == 2 ? readU16(in + 2 * x) : readU32(in + 4 * x);
        // A colour without a mask comes out as 0, a missing alpha as 255, that is opaque.
        out[4 * x] = c.channels[0].expand(pixel, 0);
        out[4 * x + 1] = c.channels[1].expand(pixel, 0);
        out[4 * x + 2] = c.channels[2].expand(pixel, 0);
        out[4 * x + 3] = c.channels[3].expand(pixel, 255);
    }
}

// Entries cut off by the pixel data or the end of the bytes are taken as missing, and
// indices past the palette give opaque black.
void readPalette(const unsigned char* data, std::size_t size, const Header& header,
                 Conversion& conversion) {
    // The palette can reach no further than the pixel data. After a 40-byte header it starts at
    // 54, so a pixel offset of 74 leaves 20 bytes, or 5 entries of 4 bytes, even if the header
    // promises 256.
    const std::size_t end = std::min<std::size_t>(header.fields.pixelOffset, size);
    // Both values are unsigned, so a pixel offset in front of the palette would wrap to a huge
    // room without this test.
    const std::size_t room = end > header.paletteOffset ? end - header.paletteOffset : 0;
    const std::size_t entries = std::min(header.paletteEntries, room / header.paletteEntrySize);
    for (std::size_t i = 0; i < 256; ++i) {
        std::uint8_t* colour = conversion.palette[i];
        colour[3] = 255;
        if (i < entries) {
            const unsigned char* entry = data + header.paletteOffset + i * header.paletteEntrySize;
            // Entries are stored blue first. The fourth byte of a 4-byte entry is not used; alpha
            // stays 255.
            colour[0] = entry[2];
            colour[1] = entry[1];
            colour[2] = entry[0];
        }
    }
}

// The byte a mask of 8 bits on a byte boundary picks, or -1.
int wholeByte(std::uint32_t mask) {
    // Byte 0 is the lowest in value and the first in the file, so 0x00FF0000 gives 2. An absent
    // mask of 0 matches none and gives -1, like one that is too narrow or off a byte boundary.
    for (int byte = 0; byte < 4; ++byte) {
        if (mask == 0xFFu << (8 * byte)) {
            return byte;
        }
    }
    return -1;
}

// Palette images need the headers' bytes, data and size, for their palette.
Conversion chooseConversion(const Header& header, const unsigned char* data, std::size_t size) {
    Conversion conversion;
    switch (header.bitCount) {
        case 1:
            conversion.row = rowOneBit;
            break;
        case 4:
            conversion.row = rowFourBit;
            break;
        case 8:
            conversion.row = rowEightBit;
            break;
        case 24:
            conversion.row = rowTwentyFourBit;
            break;
        default: {
            for (int i = 0; i < 4; ++i) {
                conversion.channels[i] = Channel(header.masks[i]);
                conversion.bytes[i] = wholeByte(header.masks[i]);
            }
            const bool noAlpha = header.masks[3] == 0;
            // The three colours must all be present as whole bytes, since rowByteChannels indexes
            // the pixel with them unchecked. The default 32-bit masks give bytes 2, 1 and 0
            // without alpha and so take this path; a missing colour sends the picture to
            // rowBitFields, which can supply the 0.
            const bool wholeBytes = conversion.bytes[0] >= 0 && conversion.bytes[1] >= 0 &&
                                    conversion.bytes[2] >= 0 &&
                                    (noAlpha || conversion.bytes[3] >= 0);
            if (header.bitCount == 32 && wholeBytes) {
                conversion.row = noAlpha ? rowByteChannels<false> : rowByteChannels<true>;
            } else {
                conversion.row = header.bitCount == 16 ? rowBitFields<2> : rowBitFields<4>;
            }
        }
    }
    if (header.bitCount <= 8) {
        readPalette(data, size, header, conversion);
    }
    return conversion;
}

// Run-length codes go straight into the picture, resumably: a caller with the codes in pieces
// hands each piece on with what the last left unused.
class RunLengthDecoder {
public:
    // Keeps a reference to conversion and a bare pointer to the picture, so both must outlive the
    // decoder. The palette must already be read, because the constructor uses it.
    RunLengthDecoder(const Header& header, const Conversion& conversion, std::uint8_t* image)
        : four(header.compression == detail::compressionRle4),
          width(header.size.width),
          rows(header.size.rows),
          bottomUp(header.size.bottomUp),
          conversion(conversion),
          image(image) {
        // Pixels the codes skip take entry 0.
        const std::size_t pixels = static_cast<std::size_t>(width) * rows;
        // Delta codes, early line ends and an early end of the bitmap all leave gaps. Filling the
        // whole picture first means that decode need not keep track of them.
        for (std::size_t i = 0; i < pixels; ++i) {
            std::memcpy(image + 4 * i, conversion.palette[0], 4);
        }
    }

    // Decodes the codes in input and returns how many bytes it used. Unless last is set, a
    // code cut off by the end of input is left for the next call; in the last call an
    // absolute run cut off sets what is there.
    std::size_t decode(const unsigned char* input, std::size_t size, bool last);
    // y only grows, so once it has passed the last row no later code could set a pixel.
    bool finished() const { return ended || y >= rows; }

private:
    // Pixels outside the picture are dropped, but x still advances. y counts rows in stored order:
    // with 3 rows bottom-up, y = 0 lands in output row 2.
    void put(unsigned index) {
        if (x < width && y < rows) {
            const long long row = bottomUp ? rows - 1 - y : y;
            std::memcpy(image + 4 * (row * width + x), conversion.palette[index], 4);
        }
        ++x;
    }

    bool four;
    long long width;
    long long rows;
    bool bottomUp;
    const Conversion& conversion;
    std::uint8_t* image;
    // The position lives here and not in decode, so a row may continue in the next piece of input.
    // Delta codes can push either value past the picture; the 64-bit type leaves ample room for
    // that.
    long long x = 0;
    long long y = 0;
    bool ended = false;
};

// Works in whole codes: a code is measured before any of it is used, so one that is put off can be
// decoded from its start in the next call. A lone last byte is left over as well, since even the
// shortest code has two.
std::size_t RunLengthDecoder::decode(const unsigned char* input, std::size_t size, bool last) {
    std::size_t in = 0;
    while (in + 1 < size && !finished()) {
        const unsigned first = input[in];
        const unsigned second = input[in + 1];
        // An absolute run is padded to a whole number of 16-bit words.
        const std::size_t absoluteBytes = four ? (second + 1) / 2 : second;
        // An absolute run of 5 takes 2 + 5 + 1 = 8 bytes in RLE8, and 2 + 3 + 1 = 6 in RLE4, where
        // two pixels share a byte. The longest code is 2 + 255 + 1 = 258 bytes.
        const std::size_t codeSize = first > 0 || second < 2 ? 2
                                     : second == 2           ? 4
                                                   : 2 + absoluteBytes + (absoluteBytes & 1);
        if (!last && in + codeSize > size) {
            break;
        }
        in += 2;
        if (first > 0) {
            // Past the row's end a run could only be dropped.
            const unsigned count = static_cast<unsigned>(
                std::min<long long>(first, std::max<long long>(width - x, 0)));
            for (unsigned i = 0; i < count; ++i) {
                // In RLE4 the two halves of the byte take turns: count 5 with 0x12 sets 1, 2, 1,
                // 2, 1.
                put(four ? ((i & 1) == 0 ? second >> 4 : second & 0xF) : second);
            }
            // Moves x as far as the whole run would have. At x = 8 in a row of 10, a run of 5 sets
            // two pixels and x ends at 13. Runs do not wrap: pixels are dropped until an
            // end-of-line code sets x back to 0.
            x += first - count;
        } else if (second == 0) {
            x = 0;
            ++y;
        } else if (second == 1) {
            ended = true;
        } else if (second == 2) {
            // Reached in the last call only, as the size test above holds back a cut-off delta
            // otherwise. The rest counts as used.
            if (in + 1 >= size) {
                in = size;
                break;
            }
            // The two bytes are steps right and on to later stored rows, which is upwards in a
            // bottom-up picture. x is not reset.
            x += input[in];
            y += input[in + 1];
            in += 2;
        } else {
            // The second condition matters in the last call, where the run may be longer than the
            // input. In RLE4, pixel i lies in byte i / 2 of the run.
            for (unsigned i = 0; i < second && in + (four ? i / 2 : i) < size; ++i) {
                const unsigned value = four ? input[in + i / 2] : input[in + i];
                put(four ? ((i & 1) == 0 ? value >> 4 : value & 0xF) : value);
            }
            in += absoluteBytes + (absoluteBytes & 1);
        }
    }
    // A cut-off run still advances by its full length, which could carry the count past the input
    // and upset the caller's subtraction.
    return std::min(in, size);
}

// Width, height and pixels keep their defaults, so a failed load hands out no part of a picture.
RgbaImage failure(BmpError error, std::string message) {
    RgbaImage image;
    image.error = error;
    image.errorMessage = std::move(message);
    return image;
}

RgbaImage failure(const BmpCheck& check) {
    return failure(check.error, check.message);
}

// A picture of the header's size, or the reason there is none.
RgbaImage allocatePicture(const Header& header) {
    RgbaImage image;
    image.pixels = RgbaPixels(header.outputBytes());
    // An empty buffer can stand for failed memory because the header checks leave at least one
    // pixel, so at least 4 bytes were asked for.
    if (image.pixels.empty()) {
        return failure(BmpError::outOfMemory, "not enough memory for the " +
                                                  std::to_string(header.size.width) + " x " +
                                                  std::to_string(header.size.rows) + " picture (" +
                                                  std::to_string(header.outputBytes()) + " bytes)");
    }
    image.width = header.size.width;
    image.height = header.size.rows;
    return image;
}

// fileRow counts rows as stored and must be below the row count. Bottom-up files are turned over
// here, by choosing the target, so no flip is needed afterwards.
std::uint8_t* outputRow(RgbaImage& image, const Header& header, long long fileRow) {
    const long long row = header.size.bottomUp ? header.size.rows - 1 - fileRow : fileRow;
    return image.pixels.data() + static_cast<std::size_t>(row) * header.size.width * 4;
}

// errno keeps old values, so callers set it to 0 ahead of the stream calls they report on;
// otherwise the message could name the cause of some earlier failure.
std::string systemReason() {
    return errno != 0 ? std::strerror(errno) : "unknown error";
}

}  // namespace

RgbaImage decodeBmpRgba(const unsigned char* data, std::size_t size, const BmpRgbaLimits& limits) {
    // A null pointer with size 0 is let through and ends as a truncated file in the parser.
    if (data == nullptr && size != 0) {
        return failure(BmpError::nullData,
                       "data is a null pointer with a size of " + std::to_string(size));
    }
    Header header;
    BmpCheck check = HeaderParser(data, size).parse(limits, header);
    if (check.ok()) {
        check = checkPixelData(header, static_cast<long long>(size));
    }
    if (!check.ok()) {
        return failure(check);
    }
    RgbaImage image = allocatePicture(header);
    if (!image.ok()) {
        return image;
    }
    const Conversion conversion = chooseConversion(header, data, size);
    const unsigned char* pixels = data + header.fields.pixelOffset;
    if (header.runLength()) {
        // All the codes are at hand, so a single call with last set does the whole picture and the
        // count of used bytes is of no interest.
        RunLengthDecoder(header, conversion, image.pixels.data())
            .decode(pixels, size - header.fields.pixelOffset, true);
        return image;
    }
    const std::size_t stride = static_cast<std::size_t>(header.stride());
    for (int fileRow = 0; fileRow < header.size.rows; ++fileRow) {
        conversion.row(pixels + fileRow * stride, outputRow(image, header, fileRow),
                       header.size.width, conversion);
    }
    return image;
}

// Sets the two side limits; the pixel limit stays at the default of BmpRgbaLimits.
RgbaImage decodeBmpRgba(const unsigned char* data, std::size_t size, int maxWidth, int maxHeight) {
    BmpRgbaLimits limits;
    limits.maxWidth = maxWidth;
    limits.maxHeight = maxHeight;
    return decodeBmpRgba(data, size, limits);
}

RgbaImage loadBmpRgba(const std::string& fileName, const BmpRgbaLimits& limits) {
    // Opening a FIFO or a device to read can block for ever; a missing file is left to the open.
    std::error_code error;
    // With the error code argument a failed query is reported there instead of being thrown.
    const std::filesystem::file_status status = std::filesystem::status(fileName, error);
    if (!error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        return failure(BmpError::notRegularFile, fileName + " is not a regular file");
    }
    errno = 0;
    std::ifstream file(fileName, std::ios::binary);
    if (!file) {
        return failure(BmpError::openFailed, "cannot open " + fileName + ": " + systemReason());
    }
    const auto readFailed = [&fileName] {
        return failure(BmpError::readFailed, "cannot read " + fileName + ": " + systemReason());
    };
    file.seekg(0, std::ios::end);
    const long long length = static_cast<long long>(file.tellg());
    // tellg gives -1 when the end could not be found, and a negative length would spoil every size
    // worked out below.
    if (length < 0) {
        return readFailed();
    }
    unsigned char head[headerBytes];
    // A file shorter than the head is read whole. An empty one reads nothing and is then refused
    // by the parser as truncated.
    const std::size_t held = static_cast<std::size_t>(std::min<long long>(length, headerBytes));
    file.seekg(0);
    errno = 0;
    if (!file.read(reinterpret_cast<char*>(head), static_cast<std::streamsize>(held))) {
        return readFailed();
    }
    Header header;
    BmpCheck check = HeaderParser(head, held).parse(limits, header);
    if (check.ok()) {
        // This takes the full length, not held: the head alone would make nearly every larger
        // picture look cut off.
        check = checkPixelData(header, length);
    }
    if (!check.ok()) {
        return failure(check);
    }
    RgbaImage image = allocatePicture(header);
    if (!image.ok()) {
        return image;
    }
    // The head is enough for the palette: it ends at 14 + 124 + 1024 = 1162 bytes at most, within
    // the 1178 of the buffer.
    const Conversion conversion = chooseConversion(header, head, held);

    // A block of about a megabyte (and at least one row) at a time: the picture and one block
    // are all a load holds.
    constexpr std::size_t blockBytes = 1 << 20;
    const std::size_t stride = static_cast<std::size_t>(header.stride());
    // The stride is at least 4, as the width is positive, so the division is sound. A stride of
    // 3000 gives 349 rows per block; a row longer than the block gives 1.
    const std::size_t blockRows =
        header.runLength() ? 1 : std::max<std::size_t>(1, blockBytes / stride);
    // The run-length buffer must exceed the longest code, 258 bytes. Otherwise decode could use
    // nothing of a full buffer, and the loop below would have no room to read more.
    const std::size_t bufferSize = header.runLength() ? std::size_t{64} * 1024 : blockRows * stride;
    const std::unique_ptr<unsigned char[]> buffer = detail::allocateBytes(bufferSize);
    if (!buffer) {
        return failure(BmpError::outOfMemory,
                       "not enough memory for a block of " + std::to_string(bufferSize) + " bytes");
    }
    long long left = length - header.fields.pixelOffset;
    file.seekg(header.fields.pixelOffset);
    errno = 0;

    if (header.runLength()) {
        // One decoder serves all the pieces, since the position in the picture is kept in it.
        RunLengthDecoder decoder(header, conversion, image.pixels.data());
        std::size_t kept = 0;
        while (left > 0 && !decoder.finished()) {
            const std::size_t wanted =
                static_cast<std::size_t>(std::min<long long>(bufferSize - kept, left));
            if (!file.read(reinterpret_cast<char*>(buffer.get() + kept),
                           static_cast<std::streamsize>(wanted))) {
                return readFailed();
            }
            left -= static_cast<long long>(wanted);
            kept += wanted;
            // last is set once the file is used up, so a code cut off by the end of the file is
            // still decoded as far as it goes.
            const std::size_t used = decoder.decode(buffer.get(), kept, left == 0);
            // The unused tail moves to the front, where the next read appends to it. The two
            // ranges may overlap, which rules out memcpy.
            std::memmove(buffer.get(), buffer.get() + used, kept - used);
            kept -= used;
        }
        return image;
    }
    for (long long fileRow = 0; fileRow < header.size.rows;) {
        const long long rows = std::min<long long>(blockRows, header.size.rows - fileRow);
        // The last row's padding may be missing.
        const std::size_t wanted = static_cast<std::size_t>(
            std::min<long long>(rows * static_cast<long long>(stride), left));
        // checkPixelData has made sure that the rows are there, so a short read is a failure of
        // the file and not a truncated picture.
        if (!file.read(reinterpret_cast<char*>(buffer.get()),
                       static_cast<std::streamsize>(wanted))) {
            return readFailed();
        }
        left -= static_cast<long long>(wanted);
        for (long long i = 0; i < rows; ++i) {
            // If the last row came without its padding, the end of the buffer holds old bytes or
            // unset ones; the row functions stop before them.
            conversion.row(buffer.get() + i * stride, outputRow(image, header, fileRow + i),
                           header.size.width, conversion);
        }
        fileRow += rows;
    }
    return image;
}

// Like the decodeBmpRgba overload with two limits, this leaves the pixel limit at its default.
RgbaImage loadBmpRgba(const std::string& fileName, int maxWidth, int maxHeight) {
    BmpRgbaLimits limits;
    limits.maxWidth = maxWidth;
    limits.maxHeight = maxHeight;
    return loadBmpRgba(fileName, limits);
}

}  // namespace spheres
