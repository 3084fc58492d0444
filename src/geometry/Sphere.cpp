/*
 * Builds the triangles, lines and interleaved records of a sphere in its constructor, either with
 * vertices shared between cells or with separate corners for each cell. sizesFor predicts the
 * element counts, which first decide whether the mesh is built at all and then reserve the lists,
 * so its formulas must change together with the generators. Both generators take ring positions
 * from Grid and hand Z-up vertices to MeshWriter, which turns them and fills the separate and
 * interleaved lists side by side. turnInsideOut later edits the finished lists in place and keeps
 * the two copies of the normals equal.
 */
#include <spheres/geometry/Sphere.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "MeshWriter.h"

namespace spheres {

namespace {

using sphere_detail::floatsPerRecord;
using sphere_detail::Grid;
using sphere_detail::MeshWriter;
using sphere_detail::Ring;

constexpr std::uint64_t maxBytes = std::numeric_limits<std::uint32_t>::max();

// One grid point of the flat generator: position, then texture coordinate.
struct GridPoint {
    float x, y, z, s, t;
};

}  // namespace

Sphere::Sphere(float radius, int sectorCount, int stackCount, bool smooth, int upAxis)
    : radius(radius),
      sectorCount(std::max(sectorCount, 1)),
      stackCount(std::max(stackCount, 1)),
      smooth(smooth),
      upAxis(upAxis) {
    // The this-> matters: the plain names are the unclamped parameters, and a negative one would
    // become a huge unsigned count in sizesFor.
    if (!fitsIn32Bits(sizesFor(this->sectorCount, this->stackCount, smooth))) {
        // A refused mesh keeps its lists empty, so the count getters return 0.
        return;
    }
    if (smooth) {
        generateSmooth();
    } else {
        generateFlat();
    }
}

// Expects both counts to be at least 1. For 36 sectors and 18 stacks, smooth gives 19 * 37 = 703
// vertices and flat 36 * 70 = 2520; both give 108 * 34 = 3672 indices and 72 * 35 = 2520 line
// indices.
Sphere::MeshSizes Sphere::sizesFor(int sectorCount, int stackCount, bool smooth) {
    const std::uint64_t sectors = static_cast<std::uint64_t>(sectorCount);
    const std::uint64_t stacks = static_cast<std::uint64_t>(stackCount);
    MeshSizes sizes;
    if (smooth) {
        sizes.vertexCount = (stacks + 1) * (sectors + 1);
        // One stack gives 0, matching generateSmooth, where the only band is both the top and the
        // bottom one and pushes no triangle.
        sizes.indexCount = 3 * sectors * (2 * stacks - 2);
    } else if (stacks == 1) {
        // The only band is a first band: one triangle of three vertices per cell.
        sizes.vertexCount = 3 * sectors;
        sizes.indexCount = 3 * sectors;
    } else {
        // Per sector, the two pole bands have 3 corners each and the stacks - 2 middle bands 4
        // each: 6 + 4 * (stacks - 2) = 4 * stacks - 2.
        sizes.vertexCount = sectors * (4 * stacks - 2);
        sizes.indexCount = 3 * sectors * (2 * stacks - 2);
    }
    // Per sector, the first band has one segment and each later band two, with two indices to a
    // segment.
    sizes.lineIndexCount = 2 * sectors * (2 * stacks - 1);
    return sizes;
}

// A record takes 32 bytes, more than a vertex's share of any separate vertex list, so testing the
// records covers those lists too.
bool Sphere::fitsIn32Bits(const MeshSizes& sizes) {
    return sizes.vertexCount * floatsPerRecord * sizeof(float) <= maxBytes &&
           sizes.indexCount * sizeof(std::uint32_t) <= maxBytes &&
           sizes.lineIndexCount * sizeof(std::uint32_t) <= maxBytes;
}

std::uint32_t Sphere::getVertexCount() const {
    return static_cast<std::uint32_t>(vertices.size()) / 3;
}
std::uint32_t Sphere::getNormalCount() const {
    return static_cast<std::uint32_t>(normals.size()) / 3;
}
std::uint32_t Sphere::getTexCoordCount() const {
    return static_cast<std::uint32_t>(texCoords.size()) / 2;
}
std::uint32_t Sphere::getIndexCount() const {
    return static_cast<std::uint32_t>(indices.size());
}
std::uint32_t Sphere::getTriangleCount() const {
    return static_cast<std::uint32_t>(indices.size()) / 3;
}
std::uint32_t Sphere::getLineIndexCount() const {
    return static_cast<std::uint32_t>(lineIndices.size());
}

std::uint32_t Sphere::getRecordBytes() const {
    return static_cast<std::uint32_t>(vertexRecords.size() * sizeof(float));
}

std::uint32_t Sphere::getIndexBytes() const {
    return static_cast<std::uint32_t>(indices.size() * sizeof(std::uint32_t));
}

void Sphere::generateSmooth() {
    const MeshSizes sizes = sizesFor(sectorCount, stackCount, true);
    MeshWriter out(vertices, normals, texCoords, indices, lineIndices, vertexRecords, upAxis);
    out.reserve(sizes.vertexCount, sizes.indexCount, sizes.lineIndexCount);

    // The sphere is centred on the origin, so position times 1 / radius is the unit outward
    // normal. This needs a positive radius.
    const float lengthInv = 1.0f / radius;
    const Grid grid(radius, sectorCount, stackCount);

    // Vertices ring by ring from the +Z pole; the writer turns them to the up axis.
    for (int i = 0; i <= stackCount; ++i) {
        const Ring ring = grid.ring(i);
        // Runs one past the last sector: the extra vertex repeats the position of j = 0 but has s
        // = 1, so the texture does not run backwards across the last column. The poles likewise
        // get a full ring of vertices, which differ in s.
        for (int j = 0; j <= sectorCount; ++j) {
            const float x = ring.xy * grid.cosines[j];
            const float y = ring.xy * grid.sines[j];
            out.pushVertex(x, y, ring.z, x * lengthInv, y * lengthInv, ring.z * lengthInv,
                           grid.s[j], ring.t);
        }
    }

    // Each cell k1 (top left), k1 + 1, k2 (below k1), k2 + 1 is two triangles, one alone in
    // the pole bands; its segments are the meridian k1-k2 and, below the pole, the ring k1-k1+1.
    const std::uint32_t ringSize = static_cast<std::uint32_t>(sectorCount) + 1;
    for (int i = 0; i < stackCount; ++i) {
        // With 36 sectors a ring has 37 vertices, so the first cell of band 1 has k1 = 37 and k2 =
        // 74 and gives the triangles (37, 74, 38) and (38, 74, 75).
        std::uint32_t k1 = static_cast<std::uint32_t>(i) * ringSize;
        std::uint32_t k2 = k1 + ringSize;
        for (int j = 0; j < sectorCount; ++j, ++k1, ++k2) {
            // In the top band k1 and k1 + 1 are both at the pole, so this triangle would have no
            // area.
            if (i != 0) {
                out.pushTriangle(k1, k2, k1 + 1);
            }
            // In the bottom band k2 and k2 + 1 meet at the other pole, so here the second triangle
            // is left out.
            if (i != stackCount - 1) {
                out.pushTriangle(k1 + 1, k2, k2 + 1);
            }
            out.pushSegment(k1, k2);
            if (i != 0) {
                out.pushSegment(k1, k1 + 1);
            }
        }
    }
    // Without this call the elements of the last, partly filled batches would be missing from the
    // lists.
    out.finish();
}

// Corners are not shared between cells, because neighbours need different normals at the same
// position.
void Sphere::generateFlat() {
    const MeshSizes sizes = sizesFor(sectorCount, stackCount, false);
    MeshWriter out(vertices, normals, texCoords, indices, lineIndices, vertexRecords, upAxis);
    out.reserve(sizes.vertexCount, sizes.indexCount, sizes.lineIndexCount);
    const Grid grid(radius, sectorCount, stackCount);

    // Only two rings of the grid are alive at a time: the band's top and bottom.
    const std::size_t ringSize = static_cast<std::size_t>(sectorCount) + 1;
    std::vector<GridPoint> ring(ringSize);
    std::vector<GridPoint> nextRing(ringSize);
    auto fillRing = [&](int i, std::vector<GridPoint>& points) {
        const Ring r = grid.ring(i);
        for (int j = 0; j <= sectorCount; ++j) {
            points[j] = {r.xy * grid.cosines[j], r.xy * grid.sines[j], r.z, grid.s[j], r.t};
        }
    };
    // Every vertex of a cell carries the normal of the cell's first triangle.
    auto faceNormal = [](const GridPoint& p1, const GridPoint& p2, const GridPoint& p3) {
        return triangleNormal(p1.x, p1.y, p1.z, p2.x, p2.y, p2.z, p3.x, p3.y, p3.z);
    };
    auto pushCorner = [&out](const GridPoint& p, const std::array<float, 3>& normal) {
        out.pushVertex(p.x, p.y, p.z, normal[0], normal[1], normal[2], p.s, p.t);
    };
    // The loop fills just the ring below each band, so the first top ring must be ready
    // beforehand.
    fillRing(0, ring);

    // The number of vertices pushed so far, hence the index of the next cell's first corner. It
    // must advance by exactly the corners pushed: with 36 sectors the first band ends at 108, and
    // the next cell, if in a middle band, gives (108, 109, 110) and (110, 109, 111).
    std::uint32_t index = 0;
    for (int i = 0; i < stackCount; ++i) {
        fillRing(i + 1, nextRing);
        for (int j = 0; j < sectorCount; ++j) {
            // c1 c3 on the band's top ring, c2 c4 below them.
            const GridPoint& c1 = ring[j];
            const GridPoint& c2 = nextRing[j];
            const GridPoint& c3 = ring[j + 1];
            const GridPoint& c4 = nextRing[j + 1];
            // c3 coincides with c1 here, so a normal taken from c1-c2-c3 would be zero. Testing
            // this before the last band sends a single-stack mesh here, as sizesFor counts it.
            if (i == 0) {
                // First band: c1 is the pole, the cell is the triangle c1-c2-c4.
                const std::array<float, 3> normal = faceNormal(c1, c2, c4);
                pushCorner(c1, normal);
                pushCorner(c2, normal);
                pushCorner(c4, normal);
                out.pushTriangle(index, index + 1, index + 2);
                // The top edge has shrunk to the pole, so the meridian is the one segment to draw.
                out.pushSegment(index, index + 1);
                index += 3;
            } else if (i == stackCount - 1) {
                // Last band: c2 is the pole, the cell is the triangle c1-c2-c3.
                const std::array<float, 3> normal = faceNormal(c1, c2, c3);
                pushCorner(c1, normal);
                pushCorner(c2, normal);
                pushCorner(c3, normal);
                out.pushTriangle(index, index + 1, index + 2);
                out.pushSegment(index, index + 1);
                out.pushSegment(index, index + 2);
                index += 3;
            } else {
                // Middle bands: a planar quadrilateral split along c3-c2.
                const std::array<float, 3> normal = faceNormal(c1, c2, c3);
                pushCorner(c1, normal);
                pushCorner(c2, normal);
                pushCorner(c3, normal);
                pushCorner(c4, normal);
                out.pushTriangle(index, index + 1, index + 2);
                // The shared edge runs c2 to c3 in the first triangle and c3 to c2 in this one, so
                // both wind the same way.
                out.pushTriangle(index + 2, index + 1, index + 3);
                // Just the left and top edges: the right one is drawn by the next sector's cell,
                // or by the first at the seam, and the bottom one by the band below.
                out.pushSegment(index, index + 1);
                out.pushSegment(index, index + 2);
                index += 4;
            }
        }
        // The bottom ring becomes the next band's top without being computed again; the old top is
        // overwritten by the next fillRing.
        ring.swap(nextRing);
    }
    out.finish();
}

// Flips normals and winding together, so that lighting and face culling agree on the new front
// side. Positions, texture coordinates and line indices stay, and a second call restores the mesh.
void Sphere::turnInsideOut() {
    const std::size_t vertexCount = normals.size() / 3;
    for (std::size_t k = 0; k < vertexCount; ++k) {
        float* normal = normals.data() + 3 * k;
        float* record = vertexRecords.data() + floatsPerRecord * k;
        for (int c = 0; c < 3; ++c) {
            normal[c] = -normal[c];
            // The normal follows the three position floats in a record.
            record[3 + c] = normal[c];
        }
    }
    // Written as i + 2 < size because size - 2 would wrap around for an empty list. Swapping the
    // outer indices turns (37, 74, 38) into (38, 74, 37).
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        std::swap(indices[i], indices[i + 2]);
    }
}

void Sphere::printReport(std::ostream& out) const {
    // Values other than 1 and 2 read as Z, just as MeshWriter leaves such meshes Z-up.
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

// Normalises the cross product of the edges from the first corner, so the result points to the
// side from which the corners run counterclockwise: (0,0,0), (1,0,0), (0,1,0) gives (0,0,1).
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
    // The length is twice the triangle's area. Degenerate triangles keep the zero vector instead
    // of dividing by zero, and so do very small ones: two perpendicular edges of 0.0005 give
    // 0.00000025, below the threshold.
    if (length > threshold) {
        const float r = 1.0f / length;
        result = {nx * r, ny * r, nz * r};
    }
    return result;
}

}  // namespace spheres
