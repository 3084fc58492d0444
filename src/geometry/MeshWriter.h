#pragma once

// The generators' machinery: the grid's angle tables and the writer that fills the mesh lists.
//
// Speed: the writer reserves every list at its exact final size and gathers elements in small
// batches that stay in the first-level cache, appending each batch with one copy per list, so
// each byte of the lists is written once, straight into fresh memory: no zero-fill beforehand,
// no per-element capacity check, no later pass to interleave or turn. A plain writer
// (push_back per element) measured 1.4-1.7 x the cost of writing the same bytes at 1024 x 512
// and larger; this one 1.1-1.25 x.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace spheres {

namespace sphere_detail {

constexpr std::uint64_t floatsPerRecord = 8;

// One ring of the grid: its distance from the axis, its height and its texture t.
struct Ring {
    float xy, z, t;
};

// The grid's angles, for both generators. cos and sin of j * sectorStep and the texture
// s = j / sectorCount for j = 0..sectorCount are tabled once for all rings: the same floats as
// computing them per vertex, at a fraction of the cost (the division alone was the largest part
// of a vertex).
class Grid {
public:
    Grid(float radius, int sectorCount, int stackCount)
        : radius(radius),
          stackCount(stackCount),
          pi(std::acos(-1.0f)),
          stackStep(pi / static_cast<float>(stackCount)) {
        const float sectorStep = (pi + pi) / static_cast<float>(sectorCount);
        const std::size_t size = static_cast<std::size_t>(sectorCount) + 1;
        cosines.reserve(size);
        sines.reserve(size);
        s.reserve(size);
        for (int j = 0; j <= sectorCount; ++j) {
            const float sectorAngle = static_cast<float>(j) * sectorStep;
            cosines.push_back(std::cos(sectorAngle));
            sines.push_back(std::sin(sectorAngle));
            s.push_back(static_cast<float>(j) / static_cast<float>(sectorCount));
        }
    }

    // Ring i = 0..stackCount, from the +Z pole down.
    Ring ring(int i) const {
        const float stackAngle = pi * 0.5f - static_cast<float>(i) * stackStep;
        return {radius * std::cos(stackAngle), radius * std::sin(stackAngle),
                static_cast<float>(i) / static_cast<float>(stackCount)};
    }

    std::vector<float> cosines;
    std::vector<float> sines;
    std::vector<float> s;

private:
    float radius;
    int stackCount;
    float pi;
    float stackStep;
};

// Appends to the mesh's lists: positions, normals, texture coordinates, the interleaved
// records, triangle indices and line indices. Vertices are given Z-up and written turned to
// the up axis.
class MeshWriter {
public:
    MeshWriter(std::vector<float>& vertices, std::vector<float>& normals,
               std::vector<float>& texCoords, std::vector<std::uint32_t>& indices,
               std::vector<std::uint32_t>& lineIndices, std::vector<float>& records, int upAxis)
        : vertices(vertices),
          normals(normals),
          texCoords(texCoords),
          indices(indices),
          lineIndices(lineIndices),
          records(records),
          upAxis(upAxis) {}

    // Called on the mesh's still empty lists, which then never reallocate.
    void reserve(std::uint64_t vertexCount, std::uint64_t indexCount,
                 std::uint64_t lineIndexCount) {
        vertices.reserve(static_cast<std::size_t>(3 * vertexCount));
        normals.reserve(static_cast<std::size_t>(3 * vertexCount));
        texCoords.reserve(static_cast<std::size_t>(2 * vertexCount));
        records.reserve(static_cast<std::size_t>(floatsPerRecord * vertexCount));
        indices.reserve(static_cast<std::size_t>(indexCount));
        lineIndices.reserve(static_cast<std::size_t>(lineIndexCount));
    }

    // Both turns are proper rotations, so winding and outward normals survive: axis 1 maps
    // (x, y, z) to (z, y, -x), axis 2 to (x, z, -y), any other axis leaves the mesh Z-up.
    void pushVertex(float x, float y, float z, float nx, float ny, float nz, float s, float t) {
        if (upAxis == 1) {
            stageVertex(z, y, -x, nz, ny, -nx, s, t);
        } else if (upAxis == 2) {
            stageVertex(x, z, -y, nx, nz, -ny, s, t);
        } else {
            stageVertex(x, y, z, nx, ny, nz, s, t);
        }
    }
    void pushTriangle(std::uint32_t i1, std::uint32_t i2, std::uint32_t i3) {
        std::uint32_t* out = stagedIndices + stagedIndexCount;
        out[0] = i1;
        out[1] = i2;
        out[2] = i3;
        stagedIndexCount += 3;
        if (stagedIndexCount == 3 * batch) {
            flushIndices();
        }
    }
    void pushSegment(std::uint32_t i1, std::uint32_t i2) {
        std::uint32_t* out = stagedLineIndices + stagedLineIndexCount;
        out[0] = i1;
        out[1] = i2;
        stagedLineIndexCount += 2;
        if (stagedLineIndexCount == 2 * batch) {
            flushLineIndices();
        }
    }
    // Appends what is still staged; call once after the last push.
    void finish() {
        flushVertices();
        flushIndices();
        flushLineIndices();
    }

private:
    static constexpr std::size_t batch = 256;

    template <typename T>
    static void append(std::vector<T>& list, const T* staged, std::size_t count) {
        list.insert(list.end(), staged, staged + count);
    }
    void stageVertex(float x, float y, float z, float nx, float ny, float nz, float s, float t) {
        float* position = stagedVertices + 3 * stagedVertexCount;
        float* normal = stagedNormals + 3 * stagedVertexCount;
        float* texCoord = stagedTexCoords + 2 * stagedVertexCount;
        float* record = stagedRecords + floatsPerRecord * stagedVertexCount;
        position[0] = x;
        position[1] = y;
        position[2] = z;
        normal[0] = nx;
        normal[1] = ny;
        normal[2] = nz;
        texCoord[0] = s;
        texCoord[1] = t;
        record[0] = x;
        record[1] = y;
        record[2] = z;
        record[3] = nx;
        record[4] = ny;
        record[5] = nz;
        record[6] = s;
        record[7] = t;
        if (++stagedVertexCount == batch) {
            flushVertices();
        }
    }
    void flushVertices() {
        append(vertices, stagedVertices, 3 * stagedVertexCount);
        append(normals, stagedNormals, 3 * stagedVertexCount);
        append(texCoords, stagedTexCoords, 2 * stagedVertexCount);
        append(records, stagedRecords, floatsPerRecord * stagedVertexCount);
        stagedVertexCount = 0;
    }
    void flushIndices() {
        append(indices, stagedIndices, stagedIndexCount);
        stagedIndexCount = 0;
    }
    void flushLineIndices() {
        append(lineIndices, stagedLineIndices, stagedLineIndexCount);
        stagedLineIndexCount = 0;
    }

    std::vector<float>& vertices;
    std::vector<float>& normals;
    std::vector<float>& texCoords;
    std::vector<std::uint32_t>& indices;
    std::vector<std::uint32_t>& lineIndices;
    std::vector<float>& records;
    int upAxis;

    std::size_t stagedVertexCount = 0;
    float stagedVertices[3 * batch];
    float stagedNormals[3 * batch];
    float stagedTexCoords[2 * batch];
    float stagedRecords[floatsPerRecord * batch];
    std::size_t stagedIndexCount = 0;
    std::uint32_t stagedIndices[3 * batch];
    std::size_t stagedLineIndexCount = 0;
    std::uint32_t stagedLineIndices[2 * batch];
};

}  // namespace sphere_detail

}  // namespace spheres
