#include "Sphere.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr uint64_t maxBytes = std::numeric_limits<uint32_t>::max();
constexpr uint64_t floatsPerRecord = 8;

// One grid point of the flat generator: position, then texture coordinate.
struct GridPoint {
    float x, y, z, s, t;
};

// cos and sin of j * sectorStep for j = 0..sectorCount, shared by every ring: the same floats
// as computing them per vertex, at a fraction of the cost.
void fillSectorTable(int sectorCount, float sectorStep, std::vector<float>& cosines,
                     std::vector<float>& sines) {
    const size_t size = static_cast<size_t>(sectorCount) + 1;
    cosines.reserve(size);
    sines.reserve(size);
    for (int j = 0; j <= sectorCount; ++j) {
        const float sectorAngle = static_cast<float>(j) * sectorStep;
        cosines.push_back(std::cos(sectorAngle));
        sines.push_back(std::sin(sectorAngle));
    }
}

template <typename T>
void release(std::vector<T>& list) {
    std::vector<T>().swap(list);
}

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

void Sphere::clearLists() {
    release(vertices);
    release(normals);
    release(texCoords);
    release(indices);
    release(lineIndices);
}

void Sphere::sizeLists(const MeshSizes& sizes) {
    vertices.resize(3 * sizes.vertexCount);
    normals.resize(3 * sizes.vertexCount);
    texCoords.resize(2 * sizes.vertexCount);
    indices.resize(sizes.indexCount);
    lineIndices.resize(sizes.lineIndexCount);
    filled = FillCounts();
}

void Sphere::generateSmooth() {
    const float pi = std::acos(-1.0f);
    clearLists();
    sizeLists(sizesFor(sectorCount, stackCount, true));

    const float lengthInv = 1.0f / radius;
    const float sectorStep = (pi + pi) / static_cast<float>(sectorCount);
    const float stackStep = pi / static_cast<float>(stackCount);
    std::vector<float> sectorCos;
    std::vector<float> sectorSin;
    fillSectorTable(sectorCount, sectorStep, sectorCos, sectorSin);

    for (int i = 0; i <= stackCount; ++i) {
        const float stackAngle = pi * 0.5f - static_cast<float>(i) * stackStep;
        const float xy = radius * std::cos(stackAngle);
        const float z = radius * std::sin(stackAngle);
        const float t = static_cast<float>(i) / static_cast<float>(stackCount);
        for (int j = 0; j <= sectorCount; ++j) {
            const float x = xy * sectorCos[j];
            const float y = xy * sectorSin[j];
            appendPosition(x, y, z);
            appendNormal(x * lengthInv, y * lengthInv, z * lengthInv);
            appendTexCoord(static_cast<float>(j) / static_cast<float>(sectorCount), t);
        }
    }

    const uint32_t ringSize = static_cast<uint32_t>(sectorCount) + 1;
    for (int i = 0; i < stackCount; ++i) {
        uint32_t k1 = static_cast<uint32_t>(i) * ringSize;
        uint32_t k2 = k1 + ringSize;
        for (int j = 0; j < sectorCount; ++j, ++k1, ++k2) {
            if (i != 0) {
                appendTriangle(k1, k2, k1 + 1);
            }
            if (i != stackCount - 1) {
                appendTriangle(k1 + 1, k2, k2 + 1);
            }
            appendSegment(k1, k2);
            if (i != 0) {
                appendSegment(k1, k1 + 1);
            }
        }
    }

    // Turning the lists before packing gives the same records as patching them afterwards,
    // with one pass less over the interleaved list.
    if (upAxis != 3) {
        rotateToUpAxis(upAxis);
    }
    packRecords();
}

void Sphere::generateFlat() {
    const float pi = std::acos(-1.0f);
    const float sectorStep = (pi + pi) / static_cast<float>(sectorCount);
    const float stackStep = pi / static_cast<float>(stackCount);
    std::vector<float> sectorCos;
    std::vector<float> sectorSin;
    fillSectorTable(sectorCount, sectorStep, sectorCos, sectorSin);

    const size_t ringSize = static_cast<size_t>(sectorCount) + 1;
    std::vector<GridPoint> grid;
    grid.reserve((static_cast<size_t>(stackCount) + 1) * ringSize);
    for (int i = 0; i <= stackCount; ++i) {
        const float stackAngle = pi * 0.5f - static_cast<float>(i) * stackStep;
        const float xy = radius * std::cos(stackAngle);
        const float z = radius * std::sin(stackAngle);
        const float t = static_cast<float>(i) / static_cast<float>(stackCount);
        for (int j = 0; j <= sectorCount; ++j) {
            grid.push_back({xy * sectorCos[j], xy * sectorSin[j], z,
                            static_cast<float>(j) / static_cast<float>(sectorCount), t});
        }
    }

    clearLists();
    sizeLists(sizesFor(sectorCount, stackCount, false));

    uint32_t index = 0;
    for (int i = 0; i < stackCount; ++i) {
        const GridPoint* ring = grid.data() + static_cast<size_t>(i) * ringSize;
        const GridPoint* nextRing = ring + ringSize;
        for (int j = 0; j < sectorCount; ++j) {
            const GridPoint* c1 = ring + j;
            const GridPoint* c2 = nextRing + j;
            const GridPoint* c3 = ring + j + 1;
            const GridPoint* c4 = nextRing + j + 1;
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
                appendPosition(corners[n]->x, corners[n]->y, corners[n]->z);
                appendNormal(normal[0], normal[1], normal[2]);
                appendTexCoord(corners[n]->s, corners[n]->t);
            }
            appendTriangle(index, index + 1, index + 2);
            if (cornerCount == 4) {
                appendTriangle(index + 2, index + 1, index + 3);
            }
            appendSegment(index, index + 1);
            if (i != 0) {
                appendSegment(index, index + 2);
            }
            index += cornerCount;
        }
    }

    // Turning the lists before packing gives the same records as patching them afterwards,
    // with one pass less over the interleaved list.
    if (upAxis != 3) {
        rotateToUpAxis(upAxis);
    }
    packRecords();
}

void Sphere::packRecords() {
    release(vertexRecords);
    const size_t vertexCount = vertices.size() / 3;
    vertexRecords.resize(vertexCount * floatsPerRecord);
    float* record = vertexRecords.data();
    const float* position = vertices.data();
    const float* normal = normals.data();
    const float* texCoord = texCoords.data();
    for (size_t k = 0; k < vertexCount; ++k) {
        record[0] = position[0];
        record[1] = position[1];
        record[2] = position[2];
        record[3] = normal[0];
        record[4] = normal[1];
        record[5] = normal[2];
        record[6] = texCoord[0];
        record[7] = texCoord[1];
        record += floatsPerRecord;
        position += 3;
        normal += 3;
        texCoord += 2;
    }
}

void Sphere::rotateToUpAxis(int axis) {
    // Both maps are proper rotations, so winding and outward normals survive. Any other axis
    // value leaves the mesh Z-up.
    auto turn = [](std::vector<float>& list, int from, int to) {
        for (size_t k = 0; k + 2 < list.size(); k += 3) {
            float* p = list.data() + k;
            const float moved = p[to];
            p[to] = p[from];
            p[from] = -moved;
        }
    };
    if (axis == 1) {
        // (x, y, z) -> (z, y, -x)
        turn(vertices, 2, 0);
        turn(normals, 2, 0);
    } else if (axis == 2) {
        // (x, y, z) -> (x, z, -y)
        turn(vertices, 2, 1);
        turn(normals, 2, 1);
    }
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
