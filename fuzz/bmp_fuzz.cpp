// Feeds arbitrary bytes to BmpReader; the sanitizers catch any access outside its arrays, and
// the checks below catch a success that does not hold the image it claims.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include <spheres/image/BmpReader.h>

using namespace spheres;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    BmpReader reader;
    if (!reader.load(stream)) {
        if (reader.getPixels() != nullptr || reader.getDataSize() != 0) {
            std::abort();
        }
        return 0;
    }
    const long long expectedSize =
        static_cast<long long>(reader.getHeight()) * reader.getBitCount() * reader.getWidth() / 8;
    if (reader.getDataSize() != expectedSize || reader.getPixels() == nullptr ||
        reader.getPixelsRgb() == nullptr) {
        std::abort();
    }
    // Read both arrays end to end so that a short allocation shows.
    unsigned sum = 0;
    for (int i = 0; i < reader.getDataSize(); ++i) {
        sum += reader.getPixels()[i] ^ reader.getPixelsRgb()[i];
    }
    return sum == 0xFFFFFFFFu ? -1 : 0;
}
