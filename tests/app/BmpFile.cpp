#include "BmpFile.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>

#include <unistd.h>

namespace {

void put16(std::ofstream& out, uint16_t value) {
    out.put(static_cast<char>(value & 0xff));
    out.put(static_cast<char>(value >> 8));
}

void put32(std::ofstream& out, uint32_t value) {
    put16(out, static_cast<uint16_t>(value & 0xffff));
    put16(out, static_cast<uint16_t>(value >> 16));
}

}  // namespace

void writeBmp(const std::string& path, int width, int height, int bitCount,
              const std::vector<unsigned char>& topDownPixels) {
    const int rowBytes = width * bitCount / 8;
    const int padding = (4 - rowBytes % 4) % 4;
    const uint32_t dataOffset = 14 + 40;
    const uint32_t imageBytes = static_cast<uint32_t>((rowBytes + padding) * height);

    std::ofstream out(path, std::ios::binary);
    out.put('B');
    out.put('M');
    put32(out, dataOffset + imageBytes);
    put32(out, 0);
    put32(out, dataOffset);
    put32(out, 40);
    put32(out, static_cast<uint32_t>(width));
    put32(out, static_cast<uint32_t>(height));
    put16(out, 1);
    put16(out, static_cast<uint16_t>(bitCount));
    put32(out, 0);  // BI_RGB
    put32(out, imageBytes);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    for (int row = height - 1; row >= 0; --row) {
        out.write(reinterpret_cast<const char*>(topDownPixels.data()) + row * rowBytes, rowBytes);
        for (int i = 0; i < padding; ++i)
            out.put(0);
    }
}

std::string tempPath(const std::string& name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr ? dir : "/tmp") + "/spheres-app-test-" +
           std::to_string(getpid()) + "-" + name;
}
