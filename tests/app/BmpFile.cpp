#include "BmpFile.h"

#include <cstdint>
#include <filesystem>
#include <random>

#include "BmpTestFile.h"

void writeBmp(const std::string& path, int width, int height, int bitCount,
              const std::vector<unsigned char>& topDownPixels) {
    bmptest::uncompressed(width, height, static_cast<std::int16_t>(bitCount), topDownPixels)
        .write(path);
}

std::string tempPath(const std::string& name) {
    // One token per process, so that test processes running side by side never share a file.
    static const std::string token = std::to_string(std::random_device()());
    return (std::filesystem::temp_directory_path() / ("spheres-app-test-" + token + "-" + name))
        .string();
}
