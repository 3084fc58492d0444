// Converts BMP files to PNG with spheres::image: each FILE.bmp given becomes FILE.png in the
// output folder, as RGBA with the palette or the bit fields applied. A file that cannot be
// read is reported and skipped; the exit status says whether any was.
#include <spheres/image/BmpRgba.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <filesystem>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: spheres_bmp2png OUTPUT_FOLDER FILE.bmp...\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    int failed = 0;
    for (int i = 2; i < argc; ++i) {
        // A limit keeps a hostile header from asking for gigabytes.
        const spheres::RgbaImage image = spheres::loadBmpRgba(argv[i], 16384, 16384);
        if (!image.ok()) {
            std::cerr << argv[i] << ": " << image.errorMessage << '\n';
            ++failed;
            continue;
        }
        const std::filesystem::path png =
            folder / std::filesystem::path(argv[i]).stem().concat(".png");
        if (stbi_write_png(png.string().c_str(), image.width, image.height, 4, image.pixels.data(),
                           image.width * 4) == 0) {
            std::cerr << png.string() << ": cannot write\n";
            ++failed;
            continue;
        }
        std::cout << argv[i] << ": " << image.width << " x " << image.height << " -> "
                  << png.filename().string() << '\n';
    }
    return failed == 0 ? 0 : 1;
}
