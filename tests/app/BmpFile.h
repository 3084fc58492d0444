#pragma once

#include <string>
#include <vector>

// Writes an uncompressed bottom-up BMP (40-byte info header, rows padded to 4 bytes) from
// top-down pixels in file channel order (B, G, R[, A] for 24 and 32 bits).
void writeBmp(const std::string& path, int width, int height, int bitCount,
              const std::vector<unsigned char>& topDownPixels);

// A fresh file name in the test's temporary folder.
std::string tempPath(const std::string& name);
