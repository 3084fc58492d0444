#include <spheres/geometry/Sphere.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

namespace {

constexpr uint64_t maxBytes = std::numeric_limits<uint32_t>::max();
constexpr uint64_t floatsPerRecord = 8;

// One grid point of the flat generator: position, then texture coordinate.
struct GridPoint {
    float x, y, z, s, t;
};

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
        const size_t size = static_cast<size_t>(sectorCount) + 1;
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

// Appends to the mesh's lists, which are reserved at their exact final sizes. Elements are
// gathered in small batches that stay in the first-level cache and are appended with one
// copy per list, so each byte of the lists is written once, straight into fresh memory:
// no zero-fill beforehand, no per-element capacity check, no later pass to interleave or turn.
class MeshWriter {
public:
    MeshWriter(std::vector<float>& vertices, std::vector<float>& normals,
               std::vector<float>& texCoords, std::vector<uint32_t>& indices,
               std::vector<uint32_t>& lineIndices, std::vector<float>& records, int upAxis)
        : vertices(vertices),
          normals(normals),
          texCoords(texCoords),
          indices(indices),
          lineIndices(lineIndices),
          records(records),
          upAxis(upAxis) {}

    // Called on the mesh's still empty lists, which then never reallocate.
    void reserve(uint64_t vertexCount, uint64_t indexCount, uint64_t lineIndexCount) {
        vertices.reserve(static_cast<size_t>(3 * vertexCount));
        normals.reserve(static_cast<size_t>(3 * vertexCount));
        texCoords.reserve(static_cast<size_t>(2 * vertexCount));
        records.reserve(static_cast<size_t>(floatsPerRecord * vertexCount));
        indices.reserve(static_cast<size_t>(indexCount));
        lineIndices.reserve(static_cast<size_t>(lineIndexCount));
    }

    // Takes the Z-up vertex. Both turns are proper rotations, so winding and outward normals
    // survive: axis 1 maps (x, y, z) to (z, y, -x), axis 2 to (x, z, -y), any other axis
    // leaves the mesh Z-up.
    void pushVertex(float x, float y, float z, float nx, float ny, float nz, float s, float t) {
        if (upAxis == 1) {
            stageVertex(z, y, -x, nz, ny, -nx, s, t);
        } else if (upAxis == 2) {
            stageVertex(x, z, -y, nx, nz, -ny, s, t);
        } else {
            stageVertex(x, y, z, nx, ny, nz, s, t);
        }
    }
    void pushTriangle(uint32_t i1, uint32_t i2, uint32_t i3) {
        uint32_t* out = stagedIndices + stagedIndexCount;
        out[0] = i1;
        out[1] = i2;
        out[2] = i3;
        stagedIndexCount += 3;
        if (stagedIndexCount == 3 * batch) {
            flushIndices();
        }
    }
    void pushSegment(uint32_t i1, uint32_t i2) {
        uint32_t* out = stagedLineIndices + stagedLineIndexCount;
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
    static constexpr size_t batch = 256;

    template <typename T>
    static void append(std::vector<T>& list, const T* staged, size_t count) {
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
    std::vector<uint32_t>& indices;
    std::vector<uint32_t>& lineIndices;
    std::vector<float>& records;
    int upAxis;

    size_t stagedVertexCount = 0;
    float stagedVertices[3 * batch];
    float stagedNormals[3 * batch];
    float stagedTexCoords[2 * batch];
    float stagedRecords[floatsPerRecord * batch];
    size_t stagedIndexCount = 0;
    uint32_t stagedIndices[3 * batch];
    size_t stagedLineIndexCount = 0;
    uint32_t stagedLineIndices[2 * batch];
};

}  // namespace

Sphere::Sphere(float radius, int sectorCount, int stackCount, bool smooth, int upAxis)
    : radius(radius),
      sectorCount(std::max(sectorCount, 1)),
      stackCount(std::max(stackCount, 1)),
      smooth(smooth),
      upAxis(upAxis) {
    if (!fitsIn32Bits(sizesFor(this->sectorCount, this->stackCount, smooth))) {
        return;
    }
    if (smooth) {
        generateSmooth();
    } else {
        generateFlat();
    }
}

Sphere::MeshSizes Sphere::sizesFor(int sectorCount, int stackCount, bool smooth) {
    const uint64_t sectors = static_cast<uint64_t>(sectorCount);
    const uint64_t stacks = static_cast<uint64_t>(stackCount);
    MeshSizes sizes;
    if (smooth) {
        sizes.vertexCount = (stacks + 1) * (sectors + 1);
        sizes.indexCount = 3 * sectors * (2 * stacks - 2);
    } else if (stacks == 1) {
        // The only band is a first band: one triangle of three vertices per cell.
        sizes.vertexCount = 3 * sectors;
        sizes.indexCount = 3 * sectors;
    } else {
        sizes.vertexCount = sectors * (4 * stacks - 2);
        sizes.indexCount = 3 * sectors * (2 * stacks - 2);
    }
    sizes.lineIndexCount = 2 * sectors * (2 * stacks - 1);
    return sizes;
}

bool Sphere::fitsIn32Bits(const MeshSizes& sizes) {
    return sizes.vertexCount * floatsPerRecord * sizeof(float) <= maxBytes &&
           sizes.indexCount * sizeof(uint32_t) <= maxBytes &&
           sizes.lineIndexCount * sizeof(uint32_t) <= maxBytes;
}

uint32_t Sphere::getVertexCount() const {
    return static_cast<uint32_t>(vertices.size()) / 3;
}
uint32_t Sphere::getNormalCount() const {
    return static_cast<uint32_t>(normals.size()) / 3;
}
uint32_t Sphere::getTexCoordCount() const {
    return static_cast<uint32_t>(texCoords.size()) / 2;
}
uint32_t Sphere::getIndexCount() const {
    return static_cast<uint32_t>(indices.size());
}
uint32_t Sphere::getTriangleCount() const {
    return static_cast<uint32_t>(indices.size()) / 3;
}
uint32_t Sphere::getLineIndexCount() const {
    return static_cast<uint32_t>(lineIndices.size());
}

uint32_t Sphere::getRecordBytes() const {
    return static_cast<uint32_t>(vertexRecords.size() * sizeof(float));
}

uint32_t Sphere::getIndexBytes() const {
    return static_cast<uint32_t>(indices.size() * sizeof(uint32_t));
}

void Sphere::generateSmooth() {
    const MeshSizes sizes = sizesFor(sectorCount, stackCount, true);
    MeshWriter out(vertices, normals, texCoords, indices, lineIndices, vertexRecords, upAxis);
    out.reserve(sizes.vertexCount, sizes.indexCount, sizes.lineIndexCount);

    const float lengthInv = 1.0f / radius;
    const Grid grid(radius, sectorCount, stackCount);

    // One pass writes the lists and the records together, already turned to the up axis.
    for (int i = 0; i <= stackCount; ++i) {
        const Ring ring = grid.ring(i);
        for (int j = 0; j <= sectorCount; ++j) {
            const float x = ring.xy * grid.cosines[j];
            const float y = ring.xy * grid.sines[j];
            out.pushVertex(x, y, ring.z, x * lengthInv, y * lengthInv, ring.z * lengthInv,
                           grid.s[j], ring.t);
        }
    }

    const uint32_t ringSize = static_cast<uint32_t>(sectorCount) + 1;
    for (int i = 0; i < stackCount; ++i) {
        uint32_t k1 = static_cast<uint32_t>(i) * ringSize;
        uint32_t k2 = k1 + ringSize;
        for (int j = 0; j < sectorCount; ++j, ++k1, ++k2) {
            if (i != 0) {
                out.pushTriangle(k1, k2, k1 + 1);
            }
            if (i != stackCount - 1) {
                out.pushTriangle(k1 + 1, k2, k2 + 1);
            }
            out.pushSegment(k1, k2);
            if (i != 0) {
                out.pushSegment(k1, k1 + 1);
            }
        }
    }
    out.finish();
}

void Sphere::generateFlat() {
    const MeshSizes sizes = sizesFor(sectorCount, stackCount, false);
    MeshWriter out(vertices, normals, texCoords, indices, lineIndices, vertexRecords, upAxis);
    out.reserve(sizes.vertexCount, sizes.indexCount, sizes.lineIndexCount);
    const Grid grid(radius, sectorCount, stackCount);

    // Only two rings of the grid are alive at a time: the band's top and bottom.
    const size_t ringSize = static_cast<size_t>(sectorCount) + 1;
    std::vector<GridPoint> ring(ringSize);
    std::vector<GridPoint> nextRing(ringSize);
    auto fillRing = [&](int i, std::vector<GridPoint>& points) {
        const Ring r = grid.ring(i);
        for (int j = 0; j <= sectorCount; ++j) {
            points[j] = {r.xy * grid.cosines[j], r.xy * grid.sines[j], r.z, grid.s[j], r.t};
        }
    };
    fillRing(0, ring);

    uint32_t index = 0;
    for (int i = 0; i < stackCount; ++i) {
        fillRing(i + 1, nextRing);
        for (int j = 0; j < sectorCount; ++j) {
            const GridPoint* c1 = &ring[j];
            const GridPoint* c2 = &nextRing[j];
            const GridPoint* c3 = &ring[j + 1];
            const GridPoint* c4 = &nextRing[j + 1];
            // Ring 0 and the last ring are poles: their cells are the single triangles
            // pole-c2-c4 and c1-pole-c3. Other cells are planar quadrilaterals split along
            // c3-c2, both halves carrying the normal of the first.
            const GridPoint* corners[4] = {c1, c2, c4, nullptr};
            uint32_t cornerCount = 3;
            if (i != 0) {
                corners[2] = c3;
                if (i != stackCount - 1) {
                    corners[3] = c4;
                    cornerCount = 4;
                }
            }
            const std::array<float, 3> normal = triangleNormal(
                corners[0]->x, corners[0]->y, corners[0]->z, corners[1]->x, corners[1]->y,
                corners[1]->z, corners[2]->x, corners[2]->y, corners[2]->z);
            for (uint32_t n = 0; n < cornerCount; ++n) {
                out.pushVertex(corners[n]->x, corners[n]->y, corners[n]->z, normal[0], normal[1],
                               normal[2], corners[n]->s, corners[n]->t);
            }
            out.pushTriangle(index, index + 1, index + 2);
            if (cornerCount == 4) {
                out.pushTriangle(index + 2, index + 1, index + 3);
            }
            out.pushSegment(index, index + 1);
            if (i != 0) {
                out.pushSegment(index, index + 2);
            }
            index += cornerCount;
        }
        ring.swap(nextRing);
    }
    out.finish();
}

void Sphere::turnInsideOut() {
    const size_t vertexCount = normals.size() / 3;
    for (size_t k = 0; k < vertexCount; ++k) {
        float* normal = normals.data() + 3 * k;
        float* record = vertexRecords.data() + floatsPerRecord * k;
        for (int c = 0; c < 3; ++c) {
            normal[c] = -normal[c];
            record[3 + c] = normal[c];
        }
    }
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        std::swap(indices[i], indices[i + 2]);
    }
}

void Sphere::printReport(std::ostream& out) const {
    const char* axisName = upAxis == 1 ? "X" : upAxis == 2 ? "Y" : "Z";
    out << "===== Sphere =====\n"
        << "        Radius: " << radius << '\n'
        << "  Sector Count: " << sectorCount << '\n'
        << "   Stack Count: " << stackCount << '\n'
        << "Smooth Shading: " << (smooth ? "true" : "false") << '\n'
        << "       Up Axis: " << axisName << '\n'
        << "Triangle Count: " << getTriangleCount() << '\n'
        << "   Index Count: " << getIndexCount() << '\n'
        << "  Vertex Count: " << getVertexCount() << '\n'
        << "  Normal Count: " << getNormalCount() << '\n'
        << "TexCoord Count: " << getTexCoordCount() << '\n';
    out.flush();
}

std::array<float, 3> triangleNormal(float x1, float y1, float z1, float x2, float y2, float z2,
                                    float x3, float y3, float z3) {
    const float threshold = 0.000001f;
    std::array<float, 3> result = {0.0f, 0.0f, 0.0f};
    const float e1x = x2 - x1, e1y = y2 - y1, e1z = z2 - z1;
    const float e2x = x3 - x1, e2y = y3 - y1, e2z = z3 - z1;
    const float nx = e1y * e2z - e1z * e2y;
    const float ny = e1z * e2x - e1x * e2z;
    const float nz = e1x * e2y - e1y * e2x;
    const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (length > threshold) {
        const float r = 1.0f / length;
        result = {nx * r, ny * r, nz * r};
    }
    return result;
}
