/*
 * Builds a synthetic BMP picture in memory, writes it to disk and returns what a benchmark needs
 * to read it again. Each row is filled byte by byte from sample, then either appended raw with its
 * padding or packed by encodeRow, and the collected bytes go out in one write at the end. The
 * noise state starts from a fixed seed and runs on through the whole picture, so equal arguments
 * give equal pixels.
 */
#include "BmpFiles.h"

#include <cstdint>
#include <vector>

#include "BmpTestFile.h"

namespace {

using bmptest::Bytes;

// Flat bands broken by noisy stretches, so that run-length files hold both kinds of run.
unsigned char sample(int x, int y, int channel, std::uint32_t& noise) {
    // The state advances on flat pixels too, so a noisy byte depends on how many samples came
    // before it. Unsigned overflow wraps by definition.
    noise = noise * 1664525u + 1013904223u;
    if ((x / 64 + y / 32) % 3 == 0) {
        return static_cast<unsigned char>(noise >> 24);
    }
    // Constant over blocks of 16 by 8 pixels, cut to a byte. For x = 70, y = 10, channel 1 the
    // test above gives (1 + 0) % 3 = 1, so the result is 4 * 7 + 1 * 3 + 85 = 116.
    return static_cast<unsigned char>((x / 16) * 7 + (y / 8) * 3 + channel * 85);
}

void encodeRow(const Bytes& row, Bytes& out) {
    const std::size_t width = row.size();
    std::size_t x = 0;
    while (x < width) {
        std::size_t run = 1;
        while (x + run < width && run < 255 && row[x + run] == row[x]) {
            ++run;
        }
        if (run >= 3 || width - x < 3) {
            out.push_back(static_cast<unsigned char>(run));
            out.push_back(row[x]);
            x += run;
            continue;
        }
        // An absolute run up to the next stretch of three equal bytes.
        std::size_t length = 0;
        // Stops before three equal bytes, which then become a run of their own: 1 2 3 3 3 stops at
        // length 2 and is stored as 1 1, 1 2, 3 3.
        while (x + length < width && length < 255 &&
               !(x + length + 2 < width && row[x + length] == row[x + length + 1] &&
                 row[x + length] == row[x + length + 2])) {
            ++length;
        }
        if (length < 3) {
            // Absolute runs need at least three bytes: one or two bytes go as runs of one.
            for (std::size_t i = 0; i < length; ++i) {
                out.push_back(1);
                out.push_back(row[x + i]);
            }
            x += length;
            continue;
        }
        out.push_back(0);
        out.push_back(static_cast<unsigned char>(length));
        out.insert(out.end(), row.begin() + static_cast<long>(x),
                   row.begin() + static_cast<long>(x + length));
        // Absolute data is padded to an even length, and the count leaves the pad byte out.
        if (length % 2 != 0) {
            out.push_back(0);
        }
        x += length;
    }
    out.push_back(0);
    out.push_back(0);
}

}  // namespace

BenchBmpFile writeBmpFile(const std::string& path, int width, int height, int bitCount,
                          bool runLength, bool bitFields) {
    const int bytesPerPixel = bitCount / 8;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * bytesPerPixel;
    // A row of 2047 pixels at 24 bits has 6141 bytes and gets 3 more, making 6144.
    const std::size_t padding = (4 - rowBytes % 4) % 4;

    bmptest::BmpFile file;
    file.width = width;
    file.height = height;
    file.bitCount = static_cast<std::int16_t>(bitCount);
    file.compression = runLength ? 1 : bitFields ? 6 : 0;
    if (bitFields) {
        // Read as little-endian 32-bit values, these masks put the bytes in the order B, G, R, A.
        file.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    }
    if (bitCount == 8) {
        file.paletteEntries = 256;
        for (int i = 0; i < 256; ++i) {
            file.palette.insert(file.palette.end(),
                                {static_cast<unsigned char>(i), static_cast<unsigned char>(i),
                                 static_cast<unsigned char>(i), 0});
        }
    }
    Bytes& pixels = file.pixelData;
    pixels.reserve(runLength ? rowBytes * height / 2 : (rowBytes + padding) * height);
    std::uint32_t noise = 12345;
    Bytes row(rowBytes);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < bytesPerPixel; ++c) {
                row[static_cast<std::size_t>(x) * bytesPerPixel + c] = sample(x, y, c, noise);
            }
        }
        if (runLength) {
            encodeRow(row, pixels);
        } else {
            pixels.insert(pixels.end(), row.begin(), row.end());
            pixels.insert(pixels.end(), padding, 0);
        }
    }
    if (runLength) {
        // The pair 0 1 ends the bitmap, after the 0 0 that encodeRow puts behind each row.
        pixels.push_back(0);
        pixels.push_back(1);
    }
    file.write(path);

    BenchBmpFile bmp;
    bmp.path = path;
    bmp.width = width;
    bmp.height = height;
    bmp.bitCount = bitCount;
    bmp.runLength = runLength;
    // The headers take 54 bytes, then come four bytes per mask and the palette. With four masks
    // and no palette the pixels start at 54 + 16 = 70.
    bmp.pixelOffset = static_cast<long long>(54 + 4 * file.masks.size() + file.palette.size());
    bmp.fileLength = bmp.pixelOffset + static_cast<long long>(pixels.size());
    return bmp;
}
