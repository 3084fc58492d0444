#pragma once

#include <string>

// The images the BMP benchmarks read, written by the benchmark itself into a folder of its own.
struct BenchBmpFile {
    std::string path;
    int width = 0;
    int height = 0;  // positive: rows stored bottom-up
    int bitCount = 0;
    bool runLength = false;
    long long fileLength = 0;
    long long pixelOffset = 0;
};

// Writes an uncompressed file (8 bits with a grey palette, 24 or 32, the 32 with B, G, R, A bit
// fields when bitFields is set), or an 8-bit run-length one, of a deterministic picture with
// both flat stretches and noise.
BenchBmpFile writeBmpFile(const std::string& path, int width, int height, int bitCount,
                          bool runLength, bool bitFields = false);
