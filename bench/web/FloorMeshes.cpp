// Writes the demo's two meshes for the floor page: for the flat one, then the smooth one, the
// number of record floats and of indices (uint32, little-endian), then the records and the
// indices as the demo uploads them.
// Usage: floor_meshes OUTPUT
#include <cstdint>
#include <cstdio>

#include <spheres/geometry/Sphere.h>

using spheres::Sphere;

namespace {

bool writeMesh(std::FILE* file, const Sphere& sphere) {
    const std::uint32_t counts[] = {sphere.getRecordBytes() / 4, sphere.getIndexCount()};
    return std::fwrite(counts, sizeof(counts), 1, file) == 1 &&
           std::fwrite(sphere.getRecordData(), sphere.getRecordBytes(), 1, file) == 1 &&
           std::fwrite(sphere.getIndexData(), sphere.getIndexBytes(), 1, file) == 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: floor_meshes OUTPUT\n");
        return 2;
    }
    // The demo's meshes (src/app/AppState.cpp).
    const Sphere flat(1.0f, 36, 18, false, 2);
    const Sphere smooth(1.0f, 36, 18, true, 2);
    std::FILE* file = std::fopen(argv[1], "wb");
    const bool written = file != nullptr && writeMesh(file, flat) && writeMesh(file, smooth);
    if (file == nullptr || std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "floor_meshes: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
