#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <spheres/image/BmpReader.h>

// Builds BMP files for the tests and the benchmarks: the 14-byte file header and a 40-byte info
// header, then optional mask words, a palette and the pixel bytes exactly as given.
namespace bmptest {

using Bytes = std::vector<unsigned char>;

struct BmpFile {
    std::string signature = "BM";
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::int16_t bitCount = 24;
    std::uint32_t compression = 0;
    std::vector<std::uint32_t> masks;
    int paletteEntries = 0;
    // The palette's bytes (B, G, R, 0 per entry); empty writes a filler of paletteEntries.
    Bytes palette;
    Bytes pixelData;
    // Written into the header as is; -1 points just past the header, masks and palette.
    long long pixelOffset = -1;
    // Cuts the file to this many bytes; npos keeps it whole.
    std::size_t length = std::string::npos;

    std::string bytes() const {
        std::string out = signature.substr(0, 2);
        const std::size_t paletteBytes = palette.empty() ? 4 * paletteEntries : palette.size();
        const std::size_t headers = 54 + 4 * masks.size() + paletteBytes;
        const std::uint32_t offset =
            pixelOffset >= 0 ? static_cast<std::uint32_t>(pixelOffset) : headers;
        put(out, headers + pixelData.size(), 4);
        put(out, 0, 4);
        put(out, offset, 4);
        put(out, 40, 4);
        put(out, static_cast<std::uint32_t>(width), 4);
        put(out, static_cast<std::uint32_t>(height), 4);
        put(out, 1, 2);
        put(out, static_cast<std::uint16_t>(bitCount), 2);
        put(out, compression, 4);
        put(out, pixelData.size(), 4);
        put(out, 2835, 4);
        put(out, 2835, 4);
        put(out, paletteEntries, 4);
        put(out, 0, 4);
        for (std::uint32_t mask : masks) {
            put(out, mask, 4);
        }
        // A palette the reader must skip: 0xAA can never be mistaken for a pixel of the tests.
        if (palette.empty()) {
            out.append(4 * paletteEntries, '\xAA');
        } else {
            out.append(palette.begin(), palette.end());
        }
        out.append(pixelData.begin(), pixelData.end());
        if (length < out.size()) {
            out.resize(length);
        }
        return out;
    }

    // False when the file could not be written.
    bool write(const std::string& path) const {
        const std::string out = bytes();
        std::ofstream file(path, std::ios::binary);
        file.write(out.data(), static_cast<std::streamsize>(out.size()));
        return static_cast<bool>(file);
    }

    static void put(std::string& out, std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i) {
            out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        }
    }
};

// An uncompressed bottom-up file of top-down pixels in file channel order (B, G, R[, A] for 24
// and 32 bits), each stored row padded to 4 bytes as a real file pads it.
inline BmpFile uncompressed(std::int32_t width, std::int32_t height, std::int16_t bitCount,
                            const Bytes& topDownPixels) {
    BmpFile file;
    file.width = width;
    file.height = height;
    file.bitCount = bitCount;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * bitCount / 8;
    file.pixelData.reserve((rowBytes + 3) / 4 * 4 * static_cast<std::size_t>(height));
    for (std::int32_t row = height - 1; row >= 0; --row) {
        const auto first = topDownPixels.begin() + static_cast<long>(row * rowBytes);
        file.pixelData.insert(file.pixelData.end(), first, first + static_cast<long>(rowBytes));
        file.pixelData.resize(file.pixelData.size() + (4 - rowBytes % 4) % 4, 0);
    }
    return file;
}

inline bool loadBytes(spheres::BmpReader& reader, const std::string& bytes) {
    std::istringstream stream(bytes);
    return reader.load(stream);
}

}  // namespace bmptest
