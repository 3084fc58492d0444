// Sphere generation, BMP loading and Mat4, each next to the floor it is judged against.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

// After a standard header, which is what defines __GLIBC__.
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <benchmark/benchmark.h>

#include <spheres/geometry/Sphere.h>
#include <spheres/image/BmpReader.h>
#include <spheres/image/BmpRgba.h>
#include <spheres/math/Mat4.h>
#include "AllocationCounter.h"
#include "BmpFiles.h"
#include "RatioTable.h"
#include "StbImage.h"

using namespace spheres;

namespace {

// ---- Sphere ----------------------------------------------------------------------------

struct MeshSize {
    std::size_t vertexCount;
    std::size_t indexCount;
    std::size_t lineIndexCount;
};

// The closed-form sizes, so that the floor does not have to build a mesh to learn them.
MeshSize meshSizeOf(int sectors, int stacks, bool smooth) {
    // A smooth mesh shares its vertices on a grid with one extra row and column: 36 x 18 gives 19
    // * 37 = 703. A flat mesh gives every face its own: per sector, four for each of the m - 2
    // middle stacks and three for each of the two caps, 4m - 2 in all, so 36 * 70 = 2520.
    // Triangles per sector are 2(m - 2) + 2, and lines are 2m - 1 with two indices each.
    const std::size_t n = static_cast<std::size_t>(sectors);
    const std::size_t m = static_cast<std::size_t>(stacks);
    const std::size_t vertices = smooth ? (m + 1) * (n + 1) : n * (4 * m - 2);
    return {vertices, 3 * n * (2 * m - 2), 2 * n * (2 * m - 1)};
}

// Positions, normals, texture coordinates and records: 16 floats per vertex.
std::size_t meshBytes(const MeshSize& size) {
    // The 16 floats are 3 + 3 + 2 for the separate lists and 8 for the record that repeats them. A
    // smooth 36 x 18 mesh takes 703 * 64 + (3672 + 2520) * 4 = 69760 bytes.
    return size.vertexCount * 16 * sizeof(float) +
           (size.indexCount + size.lineIndexCount) * sizeof(std::uint32_t);
}

// Shared by the sphere and its floor, so both report vertices, bytes and peak by the same formula
// and their figures can be divided by each other.
void reportMesh(benchmark::State& state, const MeshSize& size, std::size_t peak) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * size.vertexCount));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * meshBytes(size)));
    state.counters["peak_bytes"] = static_cast<double>(peak);
}

// Up axis 2 as in the demo, so the turn to Y-up is part of the cost.
void generateSphere(benchmark::State& state, int sectors, int stacks, bool smooth) {
    const MeshSize size = meshSizeOf(sectors, stacks, smooth);
    // The heap already in use is noted and the peak restarted from that level, so that the
    // difference taken after the loop is what the loop itself added at most.
    const std::size_t base = allocation::currentBytes();
    allocation::resetPeak();
    for (auto _ : state) {
        Sphere sphere(1.0f, sectors, stacks, smooth, 2);
        // Letting the pointer escape and then clobbering memory makes the compiler treat the mesh
        // as read, so it can't drop the writes that build it.
        benchmark::DoNotOptimize(sphere.getRecordData());
        benchmark::ClobberMemory();
        // The floor sizes its lists from the formula alone. If the mesh had another vertex count,
        // the two timings would cover different amounts of work, so the benchmark ends with an
        // error instead.
        if (sphere.getVertexCount() != size.vertexCount) {
            state.SkipWithError("the mesh and the floor differ in size");
            break;
        }
    }
    // The sphere dies at the end of each iteration, so the peak covers one mesh at a time, however
    // many iterations ran.
    reportMesh(state, size, allocation::peakBytes() - base);
}

// The same bytes allocated and written once: every page of every list touched.
void writeSphereFloor(benchmark::State& state, int sectors, int stacks, bool smooth) {
    const MeshSize size = meshSizeOf(sectors, stacks, smooth);
    const std::size_t base = allocation::currentBytes();
    allocation::resetPeak();
    for (auto _ : state) {
        // These constructors fill the lists with zeros, and that fill is the write being timed.
        // All six lists live until the end of the iteration, so the peak includes their full sum.
        std::vector<float> vertices(3 * size.vertexCount);
        std::vector<float> normals(3 * size.vertexCount);
        std::vector<float> texCoords(2 * size.vertexCount);
        std::vector<std::uint32_t> indices(size.indexCount);
        std::vector<std::uint32_t> lineIndices(size.lineIndexCount);
        std::vector<float> records(8 * size.vertexCount);
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(normals.data());
        benchmark::DoNotOptimize(texCoords.data());
        benchmark::DoNotOptimize(indices.data());
        benchmark::DoNotOptimize(lineIndices.data());
        benchmark::DoNotOptimize(records.data());
        benchmark::ClobberMemory();
    }
    reportMesh(state, size, allocation::peakBytes() - base);
}

// ---- BMP -------------------------------------------------------------------------------

std::size_t imageBytes(const BenchBmpFile& bmp) {
    // Size of the packed image, without row padding: 2047 x 1024 at 24 bits is 6141 * 1024 =
    // 6288384 bytes.
    return static_cast<std::size_t>(bmp.width) * bmp.height * (bmp.bitCount / 8);
}

// One read of the file and one pass that writes the packed, top-down, red-first image.
void bmpFloor(benchmark::State& state, const BenchBmpFile& bmp) {
    // The uncompressed branch below needs three or four bytes per pixel, since it reads source[i +
    // 2] for every pixel. Files with 8 bits must come here as run-length ones.
    const std::size_t bytesPerPixel = bmp.bitCount / 8;
    const std::size_t rowBytes = bmp.width * bytesPerPixel;
    // Stored rows are rounded up to a multiple of four bytes: 6141 becomes 6144.
    const std::size_t stride = (rowBytes + 3) / 4 * 4;
    for (auto _ : state) {
        // Opening, measuring and reading the file happen inside the loop, because the loader
        // compared with this floor also starts from a path.
        std::ifstream file(bmp.path, std::ios::binary);
        file.seekg(0, std::ios::end);
        const std::size_t length = static_cast<std::size_t>(file.tellg());
        // Plain new[] leaves the bytes uninitialised, so the floor doesn't pay for clearing memory
        // it is about to overwrite. The image buffer below does the same.
        std::unique_ptr<unsigned char[]> bytes(new unsigned char[length]);
        file.seekg(0);
        file.read(reinterpret_cast<char*>(bytes.get()), static_cast<std::streamsize>(length));
        std::unique_ptr<unsigned char[]> image(new unsigned char[imageBytes(bmp)]);
        const unsigned char* in = bytes.get() + bmp.pixelOffset;
        unsigned char* out = image.get();
        if (bmp.runLength) {
            // Well-formed runs only: the floor trusts its own file.
            const unsigned char* end = bytes.get() + length;
            // Each code takes two bytes, hence the test on in + 1. The loop ends at the pair 0 1
            // or at the end of the file. Rows are written in the order they are stored, and the
            // output stays palette indices.
            while (in + 1 < end && !(in[0] == 0 && in[1] == 1)) {
                // An encoded run: the first byte is the count and the second the value to repeat.
                // The end of line pair 0 0 needs no output, because encodeRow covers the full
                // width of each row.
                if (in[0] != 0) {
                    std::memset(out, in[1], in[0]);
                    out += in[0];
                    in += 2;
                } else if (in[1] == 0) {
                    in += 2;
                } else {
                    // An absolute run: in[1] bytes follow as they are, plus a pad byte when that
                    // number is odd. The codes 0 5 are followed by five bytes and one pad, so in
                    // moves on by 8. The writer makes no absolute run shorter than three, so a 0 2
                    // pair doesn't occur as a code.
                    std::memcpy(out, in + 2, in[1]);
                    out += in[1];
                    in += 2 + in[1] + (in[1] & 1);
                }
            }
        } else {
            for (int row = 0; row < bmp.height; ++row) {
                // The file holds the bottom row first, so output row 0 of a 1024 row image comes
                // from stored row 1023. The stride skips the padding that the output leaves out.
                const unsigned char* source = in + (bmp.height - 1 - row) * stride;
                for (std::size_t i = 0; i < rowBytes; i += bytesPerPixel) {
                    // Swaps the first and third byte, turning stored B, G, R into R, G, B. A
                    // fourth byte, if there is one, is copied unchanged.
                    out[i] = source[i + 2];
                    out[i + 1] = source[i + 1];
                    out[i + 2] = source[i];
                    if (bytesPerPixel == 4) {
                        out[i + 3] = source[i + 3];
                    }
                }
                out += rowBytes;
            }
        }
        benchmark::DoNotOptimize(image.get());
        benchmark::ClobberMemory();
    }
    // Counted in file bytes, as in bmpLoad and bmpStb, so that the three rates share one unit.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bmp.fileLength));
}

void bmpLoad(benchmark::State& state, const BenchBmpFile& bmp) {
    const std::size_t base = allocation::currentBytes();
    allocation::resetPeak();
    for (auto _ : state) {
        // A new reader for each iteration, so that no buffer is carried over and freeing it counts
        // as part of the load.
        BmpReader reader;
        if (!reader.load(bmp.path)) {
            // Once an error is reported the loop must be left by hand, as the library doesn't do
            // it.
            state.SkipWithError(reader.getErrorMessage().c_str());
            break;
        }
        benchmark::DoNotOptimize(reader.getPixelsRgb());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bmp.fileLength));
    state.counters["peak_bytes"] = static_cast<double>(allocation::peakBytes() - base);
    // The two image arrays the reader must hold, plus 2 MB.
    const double pixelsBytes = bmp.runLength
                                   ? static_cast<double>(imageBytes(bmp))
                                   : static_cast<double>(bmp.fileLength - bmp.pixelOffset);
    // For 2048 x 1024 at 24 bits without padding this is 6291456 + 6291456 + 2000000 = 14582912
    // bytes. For run-length files the packed size stands in for the stored pixels, because the
    // compressed size says nothing about the decoded array.
    state.counters["peak_limit"] = pixelsBytes + static_cast<double>(imageBytes(bmp)) + 2e6;
}

void bmpStb(benchmark::State& state, const BenchBmpFile& bmp) {
    for (auto _ : state) {
        int width = 0;
        int height = 0;
        int channels = 0;
        // The channel count is whatever the file has, and the three outputs are needed just for
        // the call. The image must go back through freeStbImage before the iteration ends, or each
        // pass would add another picture to the heap.
        unsigned char* image = loadWithStb(bmp.path.c_str(), &width, &height, &channels);
        if (image == nullptr) {
            state.SkipWithError("stbi_load failed");
            break;
        }
        benchmark::DoNotOptimize(image);
        freeStbImage(image);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bmp.fileLength));
}

// ---- BMP to RGBA ------------------------------------------------------------------------

using FileBytes = std::shared_ptr<const std::vector<unsigned char>>;

// Stream buffer iterators copy the raw bytes, with no skipping of white space. The result is
// shared and const, so the benchmark functions that hold it can outlive the caller and read one
// buffer between them. A file that can't be opened gives an empty vector.
FileBytes readWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    auto bytes = std::make_shared<std::vector<unsigned char>>(std::istreambuf_iterator<char>(file),
                                                              std::istreambuf_iterator<char>());
    return bytes;
}

// Always four bytes per pixel, whatever the file's depth: 4096 x 4096 gives 67108864.
std::size_t rgbaBytes(const BenchBmpFile& bmp) {
    return static_cast<std::size_t>(bmp.width) * bmp.height * 4;
}

// Works on bytes read beforehand, so no file access is timed. The rate counts output bytes, which
// keeps the three formats comparable although their files differ in size.
void rgbaDecode(benchmark::State& state, const BenchBmpFile& bmp, const FileBytes& bytes) {
    for (auto _ : state) {
        const RgbaImage image = decodeBmpRgba(bytes->data(), bytes->size());
        if (!image.ok()) {
            state.SkipWithError(image.errorMessage.c_str());
            break;
        }
        benchmark::DoNotOptimize(image.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rgbaBytes(bmp)));
}

// The conversions written out by hand for files the floor knows: bottom-up rows, B, G, R
// (and A) bytes or a palette of B, G, R, 0 entries, into a fresh array as the decoder's.
enum class RgbaFormat { bitFields32, rgb24, palette8 };

// The format is a template argument, so the tests in the pixel loop are on constants and need not
// cost a branch per pixel.
template <RgbaFormat format>
void rgbaFloor(benchmark::State& state, const BenchBmpFile& bmp, const FileBytes& bytes) {
    const std::size_t width = static_cast<std::size_t>(bmp.width);
    const std::size_t bytesPerPixel = static_cast<std::size_t>(bmp.bitCount / 8);
    const std::size_t stride = (width * bytesPerPixel + 3) / 4 * 4;
    // The table is built once, outside the timed loop. Each entry holds its four bytes in output
    // order, so an 8-bit pixel becomes a single four-byte copy, and memcpy keeps that order on any
    // byte order of the machine.
    std::uint32_t palette[256] = {};
    if (format == RgbaFormat::palette8) {
        // The 8-bit file has its palette right behind 54 bytes of headers. Entries are stored B,
        // G, R, 0, and the fourth byte is replaced by an opaque 255.
        const unsigned char* entries = bytes->data() + 54;
        for (int i = 0; i < 256; ++i) {
            const unsigned char rgba[4] = {entries[4 * i + 2], entries[4 * i + 1], entries[4 * i],
                                           255};
            std::memcpy(&palette[i], rgba, 4);
        }
    }
    for (auto _ : state) {
        std::unique_ptr<unsigned char[]> image(new unsigned char[rgbaBytes(bmp)]);
        const unsigned char* pixels = bytes->data() + bmp.pixelOffset;
        for (int row = 0; row < bmp.height; ++row) {
            // Stored rows are padded and bottom-up while the output is packed and top-down, so the
            // input steps back by stride and the output forward by width * 4.
            const unsigned char* in = pixels + (bmp.height - 1 - row) * stride;
            unsigned char* out = image.get() + row * width * 4;
            for (std::size_t x = 0; x < width; ++x) {
                if (format == RgbaFormat::bitFields32) {
                    out[4 * x] = in[4 * x + 2];
                    out[4 * x + 1] = in[4 * x + 1];
                    out[4 * x + 2] = in[4 * x];
                    // The file's own alpha is kept here. The two formats without alpha get 255.
                    out[4 * x + 3] = in[4 * x + 3];
                } else if (format == RgbaFormat::rgb24) {
                    out[4 * x] = in[3 * x + 2];
                    out[4 * x + 1] = in[3 * x + 1];
                    out[4 * x + 2] = in[3 * x];
                    out[4 * x + 3] = 255;
                } else {
                    std::memcpy(out + 4 * x, &palette[in[x]], 4);
                }
            }
        }
        benchmark::DoNotOptimize(image.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rgbaBytes(bmp)));
}

// loadBmpRgba's heap at most: the picture and one block of rows.
void rgbaLoad(benchmark::State& state, const BenchBmpFile& bmp) {
    // The files that readWholeFile keeps for the decode benchmarks may still be on the heap, so
    // the level before the loop has to be taken off the peak.
    const std::size_t base = allocation::currentBytes();
    allocation::resetPeak();
    for (auto _ : state) {
        const RgbaImage image = loadBmpRgba(bmp.path);
        if (!image.ok()) {
            state.SkipWithError(image.errorMessage.c_str());
            break;
        }
        benchmark::DoNotOptimize(image.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bmp.fileLength));
    state.counters["peak_bytes"] = static_cast<double>(allocation::peakBytes() - base);
    // For 4096 x 4096 that is 1.1 * 67108864 + 4194304, about 78.0 million bytes. A second full
    // copy of the picture would go past it.
    state.counters["peak_limit"] = 1.1 * static_cast<double>(rgbaBytes(bmp)) + 4.0 * (1 << 20);
}

// ---- Mat4 ------------------------------------------------------------------------------

Mat4 sampleMatrix(float seed) {
    // The two seeds in use, 0.3 and 0.7, give rotation arguments of 11.1 and 25.9 and different
    // translations, so the operands have no values in common by design of the seed.
    Mat4 matrix;
    matrix.rotate(seed * 37.0f, 0.267f, 0.535f, 0.802f).translate(seed, -2.0f * seed, 3.0f);
    return matrix;
}

// The textbook triple loop, as a floor for the product.
Mat4 plainProduct(const Mat4& a, const Mat4& b) {
    Mat4 result;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) {
                // Elements are stored column by column, so row r of column c is m[4 * c + r]. For
                // row 0 of column 3 this sums a.m[4 * k] * b.m[12 + k] into result.m[12].
                sum += a.m[4 * k + row] * b.m[4 * column + k];
            }
            result.m[4 * column + row] = sum;
        }
    }
    return result;
}

template <typename Operation>
void matrixBench(benchmark::State& state, Operation operation) {
    Mat4 a = sampleMatrix(0.3f);
    Mat4 b = sampleMatrix(0.7f);
    for (auto _ : state) {
        // Inside the loop on purpose: the compiler must assume that a and b may have changed, so
        // it can't compute the result once and reuse it for every iteration.
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        Mat4 result = operation(a, b);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// ---- Registration ----------------------------------------------------------------------

RatioRow makeRow(const std::string& label, const std::string& name, const std::string& floorName) {
    RatioRow row;
    row.label = label;
    row.name = name;
    row.floorName = floorName;
    return row;
}

// A heading is a row with a text but no benchmark name.
RatioRow heading(const std::string& text) {
    return makeRow(text, "", "");
}

std::string sizeName(int sectors, int stacks) {
    return std::to_string(sectors) + "x" + std::to_string(stacks);
}

struct Grid {
    int sectors;
    int stacks;
};
// The cost grows with sectors times stacks. At 4096 x 2048 a flat mesh has 4096 * 8190 = 33546240
// vertices and takes about 2.48 GB by meshBytes.
const Grid grids[] = {{36, 18}, {256, 128}, {1024, 512}, {4096, 2048}};

void registerSpheres(std::vector<RatioRow>& rows) {
    rows.push_back(heading("Sphere (floor: write the same bytes; peak heap vs floor's)"));
    for (bool smooth : {true, false}) {
        for (const Grid& grid : grids) {
            const std::string kind = smooth ? "smooth" : "flat";
            const std::string name = "Sphere/" + kind + "/" + sizeName(grid.sectors, grid.stacks);
            // The table finds its figures by benchmark name, so the strings registered here must
            // be the ones given to makeRow below.
            const std::string floorName = "Floor/" + name;
            // Captures by value, because the loop variables are gone when the benchmarks run, long
            // after this function has returned.
            auto* ours = benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
                generateSphere(state, grid.sectors, grid.stacks, smooth);
            });
            auto* floor =
                benchmark::RegisterBenchmark(floorName.c_str(), [=](benchmark::State& state) {
                    writeSphereFloor(state, grid.sectors, grid.stacks, smooth);
                });
            for (auto* bench : {ours, floor}) {
                bench->Unit(benchmark::kMillisecond);
                // The largest grid runs a single iteration per repetition, where a minimum time
                // would let the library choose the count.
                if (grid.sectors >= 4096) {
                    bench->Iterations(1)->Repetitions(3);
                } else {
                    bench->MinTime(grid.sectors >= 256 ? 0.2 : 0.05)->Repetitions(5);
                }
            }
            const bool large = grid.sectors >= 256;
            RatioRow row =
                makeRow(kind + " " + sizeName(grid.sectors, grid.stacks), name, floorName);
            // Grids from 256 sectors up carry a ratio for time and for peak heap; the 36 x 18 grid
            // keeps 0 in both.
            row.maxFloorRatio = large ? (smooth ? 1.25 : 1.5) : 0;
            row.maxPeakRatio = large ? 1.1 : 0;
            rows.push_back(row);
        }
    }
}

// The two lists are matched by index, so labels needs at least as many entries as files, in the
// same order.
void registerBmp(std::vector<RatioRow>& rows, const std::vector<BenchBmpFile>& files,
                 const std::vector<std::string>& labels) {
    rows.push_back(
        heading("BmpReader::load 2048x1024 (floor: one read + one pass; peer: stbi_load; "
                "peak heap <= two arrays + 2 MB)"));
    for (std::size_t i = 0; i < files.size(); ++i) {
        // A copy, which the lambdas below copy again, so nothing refers to the caller's list when
        // the benchmarks run.
        const BenchBmpFile bmp = files[i];
        const std::string name = "Bmp/" + labels[i];
        const std::string floorName = "Floor/" + name;
        const std::string peerName = "Stb/" + name;
        std::vector<benchmark::internal::Benchmark*> benches = {
            benchmark::RegisterBenchmark(name.c_str(),
                                         [=](benchmark::State& state) { bmpLoad(state, bmp); }),
            benchmark::RegisterBenchmark(floorName.c_str(),
                                         [=](benchmark::State& state) { bmpFloor(state, bmp); })};
        // stb_image does not read run-length BMPs.
        if (!bmp.runLength) {
            benches.push_back(benchmark::RegisterBenchmark(
                peerName.c_str(), [=](benchmark::State& state) { bmpStb(state, bmp); }));
        }
        for (auto* bench : benches) {
            bench->Unit(benchmark::kMillisecond)->MinTime(0.1)->Repetitions(5);
        }
        RatioRow row = makeRow(labels[i], name, floorName);
        row.maxFloorRatio = 1.3;
        row.peerName = bmp.runLength ? "" : peerName;
        row.minPeerSpeedup = 1.5;
        // Goes with the peak_bytes and peak_limit counters that bmpLoad sets.
        row.checkPeakLimit = true;
        rows.push_back(row);
    }
}

// The order of files matters: bit fields first, then 24-bit, then 8-bit palette. Each floor is
// compiled for one layout and would misread another.
void registerRgba(std::vector<RatioRow>& rows, const std::vector<BenchBmpFile>& files) {
    rows.push_back(
        heading("decodeBmpRgba 4096x4096 from memory (floor: a hand-written loop of "
                "the same conversion)"));
    struct Entry {
        const char* label;
        const char* name;
        BenchBmpFile bmp;
        void (*floor)(benchmark::State&, const BenchBmpFile&, const FileBytes&);
    };
    const Entry entries[] = {
        {"32-bit bit fields", "Rgba/bitfields32", files[0], rgbaFloor<RgbaFormat::bitFields32>},
        {"24-bit", "Rgba/rgb24", files[1], rgbaFloor<RgbaFormat::rgb24>},
        {"8-bit palette", "Rgba/palette8", files[2], rgbaFloor<RgbaFormat::palette8>},
    };
    for (const Entry& entry : entries) {
        const BenchBmpFile bmp = entry.bmp;
        // Read while registering, so all three files, about 134 million bytes, are in memory
        // before the first benchmark starts. The lambdas share ownership and keep them there.
        const FileBytes bytes = readWholeFile(bmp.path);
        const std::string name = entry.name;
        const std::string floorName = "Floor/" + name;
        auto floor = entry.floor;
        auto* ours = benchmark::RegisterBenchmark(
            name.c_str(), [=](benchmark::State& state) { rgbaDecode(state, bmp, bytes); });
        auto* plain = benchmark::RegisterBenchmark(
            floorName.c_str(), [=](benchmark::State& state) { floor(state, bmp, bytes); });
        for (auto* bench : {ours, plain}) {
            bench->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(5);
        }
        RatioRow row = makeRow(entry.label, name, floorName);
        row.maxFloorRatio = 1.3;
        rows.push_back(row);
    }

    rows.push_back(heading("loadBmpRgba 4096x4096 (peak heap <= 1.1 x picture + 4 MB)"));
    // These entries have no floor function, and the loop below doesn't use that field. Their rows
    // are judged by the heap limit that rgbaLoad reports.
    const Entry loads[] = {{"24-bit", "RgbaLoad/rgb24", files[1], nullptr},
                           {"32-bit bit fields", "RgbaLoad/bitfields32", files[0], nullptr}};
    for (const Entry& entry : loads) {
        const BenchBmpFile bmp = entry.bmp;
        benchmark::RegisterBenchmark(entry.name,
                                     [=](benchmark::State& state) { rgbaLoad(state, bmp); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.2)
            ->Repetitions(5);
        RatioRow row = makeRow(entry.label, entry.name, "");
        row.checkPeakLimit = true;
        rows.push_back(row);
    }
}

void registerMatrices(std::vector<RatioRow>& rows) {
    rows.push_back(heading("Mat4 (floor: the textbook triple loop)"));
    auto product = [](const Mat4& a, const Mat4& b) { return a * b; };
    auto plain = [](const Mat4& a, const Mat4& b) { return plainProduct(a, b); };
    // The operand is const, so the operation works on a copy, and the copy is part of the measured
    // time. The rotations do the same.
    auto translate = [](const Mat4& a, const Mat4&) {
        Mat4 m = a;
        return m.translate(1.0f, 2.0f, 3.0f);
    };
    auto rotate = [](const Mat4& a, const Mat4&) {
        Mat4 m = a;
        return m.rotate(33.0f, 0.267f, 0.535f, 0.802f);
    };
    auto rotateXY = [](const Mat4& a, const Mat4&) {
        Mat4 m = a;
        return m.rotateY(21.0f).rotateX(12.0f);
    };
    auto perspective = [](const Mat4& a, const Mat4&) {
        // Taking the angle from the matrix ties it to a value the compiler can't know, so the
        // projection can't be worked out at compile time.
        return perspectiveMatrix(40.0f + a.m[0], 3.0f, 0.1f, 100.0f);
    };
    struct Entry {
        const char* name;
        const char* label;
        // One type for all the lambdas. The indirect call it adds falls on the product and on its
        // floor alike.
        std::function<Mat4(const Mat4&, const Mat4&)> operation;
    };
    const Entry entries[] = {{"Mat4/product", "product a * b", product},
                             {"Floor/Mat4/product", "", plain},
                             {"Mat4/translate", "translate", translate},
                             {"Mat4/rotate", "rotate (any axis)", rotate},
                             {"Mat4/rotateY.rotateX", "rotateY + rotateX", rotateXY},
                             {"Mat4/perspective", "perspectiveMatrix", perspective}};
    for (const Entry& entry : entries) {
        auto operation = entry.operation;
        benchmark::RegisterBenchmark(
            entry.name, [operation](benchmark::State& state) { matrixBench(state, operation); })
            ->MinTime(0.05)
            ->Repetitions(5);
        // The floor has an empty label: it is registered like the others but gets no row, and
        // appears as the floor of the product row.
        if (entry.label[0] != '\0') {
            const bool isProduct = std::string(entry.name) == "Mat4/product";
            rows.push_back(makeRow(entry.label, entry.name, isProduct ? "Floor/Mat4/product" : ""));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // A fixed threshold keeps glibc from raising it after the first large free, so every large
    // block, ours and the floors', is a fresh mapping whose pages fault in on first write.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif

    std::error_code error;
    const std::string folder = (std::filesystem::temp_directory_path() /
                                ("spheres-bench-" + std::to_string(std::random_device()())))
                                   .string();
    // Returns false without setting an error when the folder already exists, hence the two
    // messages. Going on just with a newly made folder also matters at the end, where it is
    // deleted with all its contents.
    if (!std::filesystem::create_directory(folder, error)) {
        std::fprintf(stderr, "cannot make the folder %s: %s\n", folder.c_str(),
                     error ? error.message().c_str() : "it exists");
        return 1;
    }
    const std::vector<std::string> labels = {"24-bit bottom-up", "24-bit padded (2047 wide)",
                                             "32-bit", "8-bit RLE"};
    // In the order of the labels above. A width of 2048 needs no row padding at 24 bits, while
    // 2047 needs three bytes per row.
    const std::vector<BenchBmpFile> files = {
        writeBmpFile(folder + "/rgb24.bmp", 2048, 1024, 24, false),
        writeBmpFile(folder + "/rgb24-padded.bmp", 2047, 1024, 24, false),
        writeBmpFile(folder + "/rgba32.bmp", 2048, 1024, 32, false),
        writeBmpFile(folder + "/rle8.bmp", 2048, 1024, 8, true)};

    std::vector<RatioRow> rows;
    registerSpheres(rows);
    registerBmp(rows, files, labels);
    registerRgba(rows, {writeBmpFile(folder + "/rgba-bitfields32.bmp", 4096, 4096, 32, false, true),
                        writeBmpFile(folder + "/rgba-rgb24.bmp", 4096, 4096, 24, false),
                        writeBmpFile(folder + "/rgba-palette8.bmp", 4096, 4096, 8, false)});
    registerMatrices(rows);

    benchmark::Initialize(&argc, argv);
    // The reporter is built from the finished list, so every register function has to run first.
    RatioReporter reporter(rows);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Must wait until the benchmarks are done, because the loaders open their files by path in
    // every iteration.
    std::filesystem::remove_all(folder);
    return 0;
}
