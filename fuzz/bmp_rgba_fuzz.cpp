// Feeds arbitrary bytes to the RGBA decoder; the sanitizers catch any access outside the input
// or the picture, and the checks below catch a success without the picture it claims or a
// failure that holds one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <spheres/image/BmpRgba.h>

using namespace spheres;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A limit as a careful caller sets one keeps the pictures the fuzzer asks for small.
    const RgbaImage image = decodeBmpRgba(data, size, 4096, 4096);
    if (!image.ok()) {
        if (!image.pixels.empty() || image.width != 0 || image.height != 0 ||
            image.errorMessage.empty()) {
            std::abort();
        }
        return 0;
    }
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
        std::abort();
    }
    return 0;
}
