#include <spheres/image/BmpReader.h>

#include "BmpHeader.h"
#include "ChannelOrder.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <new>
#include <vector>

namespace spheres {

namespace {

// Reads a byte array through the stream interface the reader is written against, seeks
// included, without copying it.
class MemoryBuffer : public std::streambuf {
public:
    MemoryBuffer(const unsigned char* data, std::size_t size) {
        // Never written through: the buffer has no put area and no putback.
        char* begin = const_cast<char*>(reinterpret_cast<const char*>(data));
        setg(begin, begin, begin + size);
    }

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                     std::ios_base::openmode which) override {
        const off_type size = egptr() - eback();
        const off_type base = direction == std::ios_base::beg   ? 0
                              : direction == std::ios_base::cur ? gptr() - eback()
                                                                : size;
        if ((which & std::ios_base::in) == 0 || offset < -base || offset > size - base) {
            return pos_type(off_type(-1));
        }
        setg(eback(), eback() + base + offset, egptr());
        return pos_type(base + offset);
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }
};

// The load tests every read itself, so a caller's exception mask is set aside for it. The
// mask goes back on a cleared stream, since putting it back on a failed one would throw.
class ExceptionMaskGuard {
public:
    explicit ExceptionMaskGuard(std::istream& stream) : stream(stream), mask(stream.exceptions()) {
        stream.exceptions(std::ios::goodbit);
    }
    ~ExceptionMaskGuard() {
        stream.clear();
        stream.exceptions(mask);
    }
    ExceptionMaskGuard(const ExceptionMaskGuard&) = delete;
    ExceptionMaskGuard& operator=(const ExceptionMaskGuard&) = delete;

private:
    std::istream& stream;
    std::ios::iostate mask;
};

using detail::BmpFields;
using detail::compressionBitFields;
using detail::compressionRgb;
using detail::compressionRle8;

int countSetBits(std::uint32_t value) {
    int count = 0;
    for (; value != 0; value &= value - 1) {
        ++count;
    }
    return count;
}

bool readExactly(std::istream& stream, long long offset, unsigned char* target, long long length) {
    stream.seekg(offset);
    stream.read(reinterpret_cast<char*>(target), static_cast<std::streamsize>(length));
    return stream.gcount() == length;
}

// Where the run-length decoder writes: the decoded bytes fill rows of rowBytes one after the
// other, and with reverse set the first decoded row (the bottom of a bottom-up picture) lands
// last, so the image comes out top row first without a separate flip. Nothing is written past
// the last row.
class RowWriter {
public:
    RowWriter(unsigned char* image, std::size_t rowBytes, std::size_t rows, bool reverse)
        : image(image), rowBytes(rowBytes), rows(rows), reverse(reverse) {}

    // Writes count bytes copied from source, or count copies of value when source is null.
    void write(const unsigned char* source, unsigned char value, std::size_t count) {
        while (count > 0 && row < rows) {
            const std::size_t n = std::min(count, rowBytes - column);
            unsigned char* target = rowStart() + column;
            if (source != nullptr) {
                std::memcpy(target, source, n);
                source += n;
            } else {
                std::memset(target, value, n);
            }
            count -= n;
            column += n;
            if (column == rowBytes) {
                column = 0;
                ++row;
            }
        }
    }
    bool full() const { return row == rows; }
    // Zeroes what the runs left unwritten.
    void zeroRest() {
        while (row < rows) {
            write(nullptr, 0, rowBytes - column);
        }
    }

private:
    unsigned char* rowStart() const { return image + (reverse ? rows - 1 - row : row) * rowBytes; }

    unsigned char* image;
    std::size_t rowBytes;
    std::size_t rows;
    bool reverse;
    std::size_t row = 0;
    std::size_t column = 0;
};

// Decodes the 8-bit run-length codes in input and returns how many bytes it used. Unless last
// is set, a code cut off by the end of input is left for the next call with more input; in the
// last call an absolute run cut off copies what is there. End-of-line and delta codes do not
// move the output. Sets ended at an end-of-bitmap code.
std::size_t decodeRunLength8(const unsigned char* input, std::size_t inputSize, bool last,
                             RowWriter& output, bool& ended) {
    std::size_t in = 0;
    while (in + 1 < inputSize) {
        const std::size_t first = input[in];
        const unsigned char second = input[in + 1];
        const std::size_t codeSize = first > 0 || second < 2 ? 2
                                     : second == 2           ? 4
                                                             : 2 + second + (second & 1);
        if (!last && in + codeSize > inputSize) {
            break;
        }
        in += 2;
        if (first > 0) {
            output.write(nullptr, second, first);
        } else if (second == 1) {
            ended = true;
            break;
        } else if (second == 2) {
            in += 2;
        } else if (second >= 3) {
            output.write(input + in, 0, std::min<std::size_t>(second, inputSize - in));
            in += second + (second & 1);
        }
    }
    return std::min(in, inputSize);
}

// Copies rows of rowBytes bytes that lie stride bytes apart into packed rows, last row first
// when reverse is set, exchanging the first and third byte of every pixel when
// swapBytesPerPixel is 3 or 4. One pass that drops padding, flips and swaps at once.
void packRows(const unsigned char* source, std::size_t stride, std::size_t rowBytes,
              std::size_t rows, bool reverse, std::size_t swapBytesPerPixel,
              unsigned char* target) {
    const bool wordSteps = spheres::detail::hostIsLittleEndian();
    for (std::size_t row = 0; row < rows; ++row) {
        const unsigned char* in = source + (reverse ? rows - 1 - row : row) * stride;
        unsigned char* out = target + row * rowBytes;
        if (swapBytesPerPixel == 3 || swapBytesPerPixel == 4) {
            spheres::detail::exchangeRedBlue(in, rowBytes, swapBytesPerPixel, out, wordSteps);
        } else {
            std::memcpy(out, in, rowBytes);
        }
    }
}

}  // namespace

const char* bmpErrorMessage(BmpError error) {
    switch (error) {
        case BmpError::none:
            return "No error.";
        case BmpError::notRegularFile:
            return "BMP file is not a regular file.";
        case BmpError::openFailed:
            return "Failed to open a BMP file to read.";
        case BmpError::badSignature:
            return "Magic ID is invalid.";
        case BmpError::unsupportedFormat:
            return "Unsupported format.";
        case BmpError::unsupportedBitFields:
            return "Unsupported BI_BITFILEDS mode.";
        case BmpError::unsupportedCompression:
            return "Unsupported compression mode.";
        case BmpError::unsupportedHeader:
            return "Unsupported info header size.";
        case BmpError::truncated:
            return "BMP file is truncated.";
        case BmpError::readFailed:
            return "Failed to read a BMP file.";
        case BmpError::invalidSize:
            return "Image size is invalid.";
        case BmpError::overSizeLimit:
            return "Image is larger than the size limit.";
        case BmpError::invalidPixelOffset:
            return "Pixel data offset is invalid.";
        case BmpError::outOfMemory:
            return "Not enough memory for the BMP image.";
        case BmpError::nullData:
            return "BMP data is a null pointer with a non-zero size.";
    }
    return "Unknown error.";
}

namespace detail {

namespace {

std::uint64_t loadWord(const unsigned char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof(word));
    return word;
}

void storeWord(unsigned char* bytes, std::uint64_t word) {
    std::memcpy(bytes, &word, sizeof(word));
}

}  // namespace

// A byte-wise loop is the slowest part of a load, hence the word steps. Words are read and
// written with memcpy, so alignment does not matter.
void exchangeRedBlue(const unsigned char* in, std::size_t rowBytes, std::size_t bytesPerPixel,
                     unsigned char* out, bool wordSteps) {
    std::size_t i = 0;
    if (wordSteps && bytesPerPixel == 3) {
        // Two pixels in the low six bytes; the two zero bytes stored above them are
        // overwritten by the next step, which is why the loop stops 8 bytes before the end.
        for (; i + 8 <= rowBytes; i += 6) {
            const std::uint64_t word = loadWord(in + i);
            storeWord(out + i, (word & 0x000000FF0000FF00ull) |
                                   ((word >> 16) & 0x00000000FF0000FFull) |
                                   ((word << 16) & 0x0000FF0000FF0000ull));
        }
    } else if (wordSteps && bytesPerPixel == 4) {
        for (; i + 8 <= rowBytes; i += 8) {
            const std::uint64_t word = loadWord(in + i);
            storeWord(out + i, (word & 0xFF00FF00FF00FF00ull) |
                                   ((word >> 16) & 0x000000FF000000FFull) |
                                   ((word << 16) & 0x00FF000000FF0000ull));
        }
    }
    for (; i + bytesPerPixel <= rowBytes; i += bytesPerPixel) {
        const unsigned char first = in[i];
        out[i] = in[i + 2];
        out[i + 1] = in[i + 1];
        out[i + 2] = first;
        if (bytesPerPixel == 4) {
            out[i + 3] = in[i + 3];
        }
    }
}

}  // namespace detail

// The fixed part of the header the reader relies on: the 14-byte file header, the 40-byte info
// header and the four mask words after it. Bytes past the end of a short file stay zero.
struct BmpReader::HeaderBytes {
    static constexpr int size = 70;
    unsigned char bytes[size] = {};
    long long available = 0;

    bool has(int offset, int length) const { return offset + length <= available; }
    BmpFields fields() const { return detail::readBmpFields(bytes, detail::InfoLayout::fixed40); }
    std::uint32_t mask(int index) const { return detail::readU32(bytes + 54 + 4 * index); }
};

// Where and how the pixels lie in the file, as the headers describe them.
struct BmpReader::Layout {
    long long pixelOffset = 0;
    long long available = 0;  // bytes from the pixel offset to the end of the file
    long long rowBytes = 0;   // of a packed row
    long long padding = 0;    // after each stored row of an uncompressed image
    bool bottomUp = false;
    bool runLength = false;
};

BmpReader::BmpReader() : errorMessage(bmpErrorMessage(BmpError::none)) {}

const unsigned char* BmpReader::getPixels() const {
    return pixels.get();
}

const unsigned char* BmpReader::getPixelsRgb() const {
    return hasOwnRgbCopy() ? pixelsRgb.get() : pixels.get();
}

bool BmpReader::hasOwnRgbCopy() const {
    return bitCount == 24 || bitCount == 32;
}

void BmpReader::reset() {
    width = 0;
    height = 0;
    bitCount = 0;
    dataSize = 0;
    pixels.reset();
    pixelsRgb.reset();
    error = BmpError::none;
    errorMessage = bmpErrorMessage(error);
}

bool BmpReader::fail(BmpError cause) {
    reset();
    error = cause;
    errorMessage = bmpErrorMessage(cause);
    return false;
}

void BmpReader::setSizeLimit(int maxWidth, int maxHeight) {
    widthLimit = maxWidth;
    heightLimit = maxHeight;
}

bool BmpReader::load(const std::string& fileName) {
    // Opening a FIFO or a device to read can block for ever; a missing file is left to the open.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(fileName, error);
    if (!error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        return fail(BmpError::notRegularFile);
    }
    std::ifstream file(fileName, std::ios::binary);
    return load(file);
}

bool BmpReader::load(const unsigned char* data, std::size_t size) {
    if (data == nullptr && size != 0) {
        reset();
        return fail(BmpError::nullData);
    }
    MemoryBuffer buffer(data, size);
    std::istream stream(&buffer);
    return load(stream);
}

bool BmpReader::load(std::istream& stream) {
    reset();
    if (!stream.good()) {
        return fail(BmpError::openFailed);
    }
    const ExceptionMaskGuard guard(stream);
    HeaderBytes header;
    Layout layout;
    return readHeaders(stream, header) && checkSizes(stream, header, layout) &&
           readPixels(stream, layout) && produceChannelOrders(layout);
}

bool BmpReader::readHeaders(std::istream& stream, HeaderBytes& header) {
    // A stream that cannot seek (a pipe) or fails while reading (a folder opened as a file)
    // is not a short file, and is not reported as one.
    stream.seekg(0);
    if (stream.fail()) {
        return fail(BmpError::readFailed);
    }
    stream.read(reinterpret_cast<char*>(header.bytes), HeaderBytes::size);
    header.available = stream.gcount();
    if (stream.bad()) {
        return fail(BmpError::readFailed);
    }
    stream.clear();

    // Each check needs only its own field; everything before the compression word must be
    // there, while missing mask words count as empty masks.
    if (!header.has(0, 2)) {
        return fail(BmpError::truncated);
    }
    if (header.bytes[0] != 'B' || header.bytes[1] != 'M') {
        return fail(BmpError::badSignature);
    }
    if (!header.has(28, 2)) {
        return fail(BmpError::truncated);
    }
    const BmpFields fields = header.fields();
    // Pixels of a part of a byte cannot be packed into rows of whole bytes.
    if (fields.bitCount < 8 || fields.bitCount % 8 != 0) {
        return fail(BmpError::unsupportedFormat);
    }
    if (!header.has(30, 4)) {
        return fail(BmpError::truncated);
    }
    if (fields.compression == compressionBitFields) {
        for (int index = 0; index < 4; ++index) {
            if (countSetBits(header.mask(index)) > 8) {
                return fail(BmpError::unsupportedBitFields);
            }
        }
    } else if (fields.compression != compressionRgb && fields.compression != compressionRle8) {
        return fail(BmpError::unsupportedCompression);
    }
    return true;
}

bool BmpReader::checkSizes(std::istream& stream, const HeaderBytes& header, Layout& layout) {
    stream.seekg(0, std::ios::end);
    const long long fileLength = static_cast<long long>(stream.tellg());
    if (fileLength < 0) {
        return fail(BmpError::readFailed);
    }

    const BmpFields fields = header.fields();
    // dataSize must fit in 32 signed bits.
    detail::SizeRules rules;
    rules.heldBitsPerPixel = fields.bitCount;
    rules.maxHeldBytes = INT32_MAX;
    rules.maxHeldText = "2^31 - 1 bytes";
    rules.maxWidth = widthLimit;
    rules.maxHeight = heightLimit;
    detail::ImageSize size;
    detail::BmpCheck check = detail::checkImageSize(fields.width, fields.height, rules, size);
    if (check.ok()) {
        check = detail::checkPixelOffset(fields.pixelOffset, fileLength);
    }
    if (!check.ok()) {
        return fail(check.error);
    }

    const long long rowBits = static_cast<long long>(fields.bitCount) * size.width;
    width = size.width;
    height = size.rows;
    bitCount = fields.bitCount;
    dataSize = static_cast<int>(size.rows * rowBits / 8);
    layout.pixelOffset = fields.pixelOffset;
    layout.available = fileLength - fields.pixelOffset;
    layout.rowBytes = rowBits / 8;
    layout.padding = (4 - layout.rowBytes % 4) % 4;
    layout.bottomUp = size.bottomUp;
    layout.runLength = fields.compression == compressionRle8;
    return true;
}

bool BmpReader::readPixels(std::istream& stream, const Layout& layout) {
    return layout.runLength ? readRunLength(stream, layout) : readUncompressed(stream, layout);
}

bool BmpReader::produceChannelOrders(const Layout& layout) {
    if (!hasOwnRgbCopy()) {
        // The padding is gone already, and run-length rows were decoded top row first; what
        // is left is the flip.
        if (layout.bottomUp && !layout.runLength) {
            flipVertical(pixels.get(), width, height, bitCount / 8);
        }
        return true;
    }

    // Padding removal, flip and channel exchange in one pass from the rows as read into
    // pixelsRgb; pixels then takes the packed image back from it.
    pixelsRgb.reset(new (std::nothrow) unsigned char[dataSize]);
    if (!pixelsRgb) {
        return fail(BmpError::outOfMemory);
    }
    // Decoded runs are already packed and top row first.
    const bool reverse = layout.bottomUp && !layout.runLength;
    const std::size_t packedRowBytes = static_cast<std::size_t>(layout.rowBytes);
    const std::size_t stride =
        packedRowBytes + (layout.runLength ? 0 : static_cast<std::size_t>(layout.padding));
    const std::size_t swapBytesPerPixel = static_cast<std::size_t>(bitCount / 8);
    packRows(pixels.get(), stride, packedRowBytes, static_cast<std::size_t>(height), reverse,
             swapBytesPerPixel, pixelsRgb.get());
    if (reverse || stride != packedRowBytes) {
        // Exchanging the channels again restores the file order.
        packRows(pixelsRgb.get(), packedRowBytes, packedRowBytes, static_cast<std::size_t>(height),
                 false, swapBytesPerPixel, pixels.get());
    }
    return true;
}

bool BmpReader::readUncompressed(std::istream& stream, const Layout& layout) {
    const long long rowBytes = layout.rowBytes;
    const long long padding = layout.padding;
    const long long needed = height * (rowBytes + padding);
    if (layout.available < needed) {
        return fail(BmpError::truncated);
    }
    // Whatever follows the rows is never looked at, however long it is.
    pixels.reset(new (std::nothrow) unsigned char[needed]);
    if (!pixels) {
        return fail(BmpError::outOfMemory);
    }
    if (!readExactly(stream, layout.pixelOffset, pixels.get(), needed)) {
        return fail(BmpError::readFailed);
    }
    // Images with their own red-first copy lose the padding in load's packing pass.
    if (padding != 0 && !hasOwnRgbCopy()) {
        unsigned char* data = pixels.get();
        for (long long row = 1; row < height; ++row) {
            std::memmove(data + row * rowBytes, data + row * (rowBytes + padding), rowBytes);
        }
    }
    return true;
}

bool BmpReader::readRunLength(std::istream& stream, const Layout& layout) {
    const long long available = layout.available;
    const detail::BmpCheck cover = detail::checkRunLengthCover(dataSize, available);
    if (!cover.ok()) {
        return fail(cover.error);
    }
    // The codes are read in chunks: however long the data, only the image and one chunk are
    // held. A chunk holds the longest code (258 bytes) many times over.
    constexpr long long chunkSize = 64 * 1024;
    const std::size_t bufferSize = static_cast<std::size_t>(std::min(chunkSize, available));
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[bufferSize]);
    // Not zero-filled: the decoder zeroes only what the runs leave unwritten.
    pixels.reset(new (std::nothrow) unsigned char[dataSize]);
    if (!buffer || !pixels) {
        return fail(BmpError::outOfMemory);
    }
    // Rows are decoded straight into their place in the top-down image.
    RowWriter output(pixels.get(), static_cast<std::size_t>(layout.rowBytes),
                     static_cast<std::size_t>(height), layout.bottomUp);
    stream.seekg(layout.pixelOffset);
    long long left = available;
    std::size_t held = 0;
    bool ended = false;
    // Codes after a full image could only be dropped, so reading stops there.
    while (!ended && !output.full()) {
        const std::size_t wanted =
            static_cast<std::size_t>(std::min(static_cast<long long>(bufferSize - held), left));
        stream.read(reinterpret_cast<char*>(buffer.get() + held),
                    static_cast<std::streamsize>(wanted));
        if (stream.gcount() != static_cast<std::streamsize>(wanted)) {
            return fail(BmpError::readFailed);
        }
        left -= static_cast<long long>(wanted);
        held += wanted;
        const std::size_t used = decodeRunLength8(buffer.get(), held, left == 0, output, ended);
        if (left == 0) {
            break;
        }
        std::memmove(buffer.get(), buffer.get() + used, held - used);
        held -= used;
    }
    output.zeroRest();
    return true;
}

void flipVertical(unsigned char* data, int width, int rows, int bytesPerPixel) {
    if (data == nullptr || width <= 0 || rows < 2 || bytesPerPixel <= 0) {
        return;
    }
    const std::size_t rowLength = static_cast<std::size_t>(width) * bytesPerPixel;
    std::vector<unsigned char> rowBuffer(rowLength);
    for (int top = 0, bottom = rows - 1; top < bottom; ++top, --bottom) {
        unsigned char* topRow = data + top * rowLength;
        unsigned char* bottomRow = data + bottom * rowLength;
        std::memcpy(rowBuffer.data(), topRow, rowLength);
        std::memcpy(topRow, bottomRow, rowLength);
        std::memcpy(bottomRow, rowBuffer.data(), rowLength);
    }
}

}  // namespace spheres
