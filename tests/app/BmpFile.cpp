#include "BmpFile.h"

#include <cstdlib>
#include <fstream>

#include <unistd.h>

#include "BmpTestFile.h"

void writeBmp(const std::string& path, int width, int height, int bitCount,
              const std::vector<unsigned char>& topDownPixels) {
    const std::string bytes =
        bmptest::uncompressed(width, height, static_cast<std::int16_t>(bitCount), topDownPixels)
            .bytes();
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string tempPath(const std::string& name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr ? dir : "/tmp") + "/spheres-app-test-" +
           std::to_string(getpid()) + "-" + name;
}
