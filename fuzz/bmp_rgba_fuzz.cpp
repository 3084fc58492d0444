// Feeds arbitrary bytes to the RGBA decoder; the sanitizers catch any access outside the input
// or the picture, and the checks below catch a success without the picture it claims or a
// failure that holds one. It runs with the default limits only, under a malloc limit (see
// scripts/run-fuzz.sh): a few bytes that claim a huge picture and get it allocated stop the
// run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <spheres/image/BmpRgba.h>

using namespace spheres;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const RgbaImage image = decodeBmpRgba(data, size);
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
