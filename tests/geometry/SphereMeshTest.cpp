// Properties every mesh must have, over a table of parameters including the small and odd ones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <tuple>

#include <spheres/geometry/Sphere.h>
#include "SphereTestSupport.h"

using namespace spheres;

namespace {

struct Grid {
    int sectors;
    int stacks;
    float radius;
};

// GoogleTest prints a failing parameter with this operator, as in "36x18 r1"; without it the
// message would show raw bytes.
std::ostream& operator<<(std::ostream& out, const Grid& grid) {
    return out << grid.sectors << "x" << grid.stacks << " r" << grid.radius;
}

// Double precision keeps the rounding of the checks themselves far below that of the float meshes
// they judge.
struct Vec3 {
    double x, y, z;
};

Vec3 operator-(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Here k counts vertices, not floats: vertex 2 starts at float 6.
Vec3 at(const std::vector<float>& list, std::uint32_t k) {
    return {list[3 * k], list[3 * k + 1], list[3 * k + 2]};
}

// A smooth mesh has one point for each ring and sector line, with the seam stored twice: 36 x 18
// gives 19 * 37 = 703. A flat mesh gives each cell its own corners, three in the first and last
// band and four between: 36 * (4 * 18 - 2) = 2520. With one stack the first band is also the last,
// so the general formula would count 2 per sector instead of 3.
std::uint64_t expectedVertexCount(const Grid& grid, bool smooth) {
    const std::uint64_t sectors = grid.sectors, stacks = grid.stacks;
    if (smooth) {
        return (stacks + 1) * (sectors + 1);
    }
    return stacks == 1 ? 3 * sectors : sectors * (4 * stacks - 2);
}

// Cells touching a pole give one triangle and the others two, so 36 x 18 gives 36 * 34 = 1224.
// With one stack the formula yields 0, which holds for smooth meshes, while a flat mesh still
// emits one collapsed triangle per sector.
std::uint64_t expectedTriangleCount(const Grid& grid, bool smooth) {
    const std::uint64_t sectors = grid.sectors, stacks = grid.stacks;
    if (!smooth && stacks == 1) {
        return sectors;
    }
    return sectors * (2 * stacks - 2);
}

// Seen from outside a triangle is counter-clockwise when its edge cross product points away
// from the centre (sign 1) or, inside out, towards it (sign -1); the vertex normals must point
// the same way as the face. Returns the number of triangles that
// were big enough to judge.
int checkOrientation(const Sphere& sphere, double sign) {
    const std::vector<float>& positions = sphere.getVertices();
    const std::vector<float>& normals = sphere.getNormals();
    const std::vector<std::uint32_t>& indices = sphere.getIndices();
    // Scaling by the squared radius makes the cut-off independent of the sphere's size, and of the
    // sign of a negative radius. It is compared with the length of the cross product, which is
    // twice the triangle's area.
    const double minimumArea = 1e-5 * double(sphere.getRadius()) * sphere.getRadius();
    int judged = 0;
    for (std::size_t i = 0; i < indices.size(); i += 3) {
        const Vec3 a = at(positions, indices[i]);
        const Vec3 b = at(positions, indices[i + 1]);
        const Vec3 c = at(positions, indices[i + 2]);
        const Vec3 face = cross(b - a, c - a);
        // The direction of a sliver's cross product is mostly rounding noise, so it is left out of
        // the count instead of being judged.
        if (std::sqrt(dot(face, face)) <= minimumArea) {
            continue;
        }
        ++judged;
        // The sphere is centred on the origin, so the centroid doubles as the outward direction at
        // this triangle.
        const Vec3 centroid = {(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
        EXPECT_GT(sign * dot(face, centroid), 0.0) << "triangle " << i / 3;
        for (std::size_t corner = i; corner < i + 3; ++corner) {
            const Vec3 normal = at(normals, indices[corner]);
            EXPECT_GT(sign * dot(normal, centroid), 0.0)
                << "triangle " << i / 3 << " corner " << corner;
            // No sign here: turning inside out flips both the winding and the normals, so the two
            // must agree either way.
            EXPECT_GT(dot(normal, face), 0.0) << "triangle " << i / 3 << " corner " << corner;
        }
    }
    return judged;
}

// Each parameter is a grid, the shading and the up axis. Tests build their own mesh with make(),
// so one that turns its sphere inside out does not affect another.
class SphereMesh : public ::testing::TestWithParam<std::tuple<Grid, bool, int>> {
protected:
    const Grid& grid() const { return std::get<0>(GetParam()); }
    bool smooth() const { return std::get<1>(GetParam()); }
    int upAxis() const { return std::get<2>(GetParam()); }
    Sphere make() const {
        return Sphere(grid().radius, grid().sectors, grid().stacks, smooth(), upAxis());
    }
};

TEST_P(SphereMesh, ClosedFormSizesReservedExactly) {
    const Sphere sphere = make();
    const std::uint64_t vertexCount = expectedVertexCount(grid(), smooth());
    const std::uint64_t triangleCount = expectedTriangleCount(grid(), smooth());
    // Each cell has one segment down its side, and each ring between the poles has one per sector:
    // stacks + (stacks - 1) per sector. For 36 x 18 that is 36 * 35 = 1260 segments, or 2520
    // indices.
    const std::uint64_t segmentCount =
        std::uint64_t(grid().sectors) * (2 * std::uint64_t(grid().stacks) - 1);
    EXPECT_EQ(sphere.getVertexCount(), vertexCount);
    EXPECT_EQ(sphere.getNormalCount(), vertexCount);
    EXPECT_EQ(sphere.getTexCoordCount(), vertexCount);
    EXPECT_EQ(sphere.getTriangleCount(), triangleCount);
    EXPECT_EQ(sphere.getIndexCount(), 3 * triangleCount);
    EXPECT_EQ(sphere.getLineIndexCount(), 2 * segmentCount);
    // A record is eight 4-byte floats, and a triangle is three 4-byte indices.
    EXPECT_EQ(sphere.getRecordBytes(), 32 * vertexCount);
    EXPECT_EQ(sphere.getIndexBytes(), 12 * triangleCount);
    EXPECT_EQ(sphere.getVertices().size(), 3 * vertexCount);
    EXPECT_EQ(sphere.getTexCoords().size(), 2 * vertexCount);

    // Equal capacity and size mean the room set aside was neither too large nor outgrown. If the
    // count formulas and the loops that fill the lists drift apart, this is where it shows.
    EXPECT_EQ(sphere.getVertices().capacity(), sphere.getVertices().size());
    EXPECT_EQ(sphere.getNormals().capacity(), sphere.getNormals().size());
    EXPECT_EQ(sphere.getTexCoords().capacity(), sphere.getTexCoords().size());
    EXPECT_EQ(sphere.getIndices().capacity(), sphere.getIndices().size());
    EXPECT_EQ(sphere.getLineIndices().capacity(), sphere.getLineIndices().size());
    EXPECT_EQ(sphere.getVertexRecords().capacity(), sphere.getVertexRecords().size());
}

TEST_P(SphereMesh, IndicesStayBelowTheVertexCount) {
    const Sphere sphere = make();
    for (std::uint32_t index : sphere.getIndices()) {
        ASSERT_LT(index, sphere.getVertexCount());
    }
    for (std::uint32_t index : sphere.getLineIndices()) {
        ASSERT_LT(index, sphere.getVertexCount());
    }
}

TEST_P(SphereMesh, RecordsInterleaveTheVertexLists) {
    const Sphere sphere = make();
    const std::vector<float>& records = sphere.getVertexRecords();
    // Eight floats per record: position at 0 to 2, normal at 3 to 5, texture coordinates at 6 and
    // 7. The normal of vertex 2 thus starts at float 19. The ASSERT guards the indexing below.
    ASSERT_EQ(records.size(), 8u * sphere.getVertexCount());
    EXPECT_EQ(sphere.getRecordData(), records.data());
    EXPECT_EQ(sphere.getIndexData(), sphere.getIndices().data());
    for (std::uint32_t k = 0; k < sphere.getVertexCount(); ++k) {
        for (int c = 0; c < 3; ++c) {
            ASSERT_TRUE(sameBits(records[8 * k + c], sphere.getVertices()[3 * k + c])) << k;
            ASSERT_TRUE(sameBits(records[8 * k + 3 + c], sphere.getNormals()[3 * k + c])) << k;
        }
        for (int c = 0; c < 2; ++c) {
            ASSERT_TRUE(sameBits(records[8 * k + 6 + c], sphere.getTexCoords()[2 * k + c])) << k;
        }
    }
}

// Grids of at least three sectors, which enclose a volume.
class SphereSolid : public SphereMesh {};

TEST_P(SphereSolid, FacesOutwardThenInwardAfterTurningInsideOut) {
    Sphere sphere = make();
    const int judged = checkOrientation(sphere, 1.0);
    // Apart from one-stack grids, every triangle must have been big enough to judge; otherwise the
    // orientation check could pass by skipping them. With one stack both rings lie at the poles,
    // so each triangle collapses to a line and none is judged.
    EXPECT_EQ(std::uint64_t(judged),
              grid().stacks == 1 ? 0 : expectedTriangleCount(grid(), smooth()));
    sphere.turnInsideOut();
    checkOrientation(sphere, -1.0);
}

TEST_P(SphereMesh, TurningInsideOutTwiceRestoresEveryBit) {
    Sphere sphere = make();
    const Sphere original = sphere;
    sphere.turnInsideOut();

    // Positions, texture coordinates and line segments have no facing, so a turn must leave them
    // alone.
    EXPECT_TRUE(sameBits(sphere.getVertices(), original.getVertices()));
    EXPECT_TRUE(sameBits(sphere.getTexCoords(), original.getTexCoords()));
    EXPECT_TRUE(sameBits(sphere.getLineIndices(), original.getLineIndices()));
    for (std::size_t i = 0; i < sphere.getNormals().size(); ++i) {
        ASSERT_TRUE(sameBits(sphere.getNormals()[i], -original.getNormals()[i])) << i;
        // The normals exist twice, in their own list and inside the records, and a turn must
        // change both. Normal float 7 is component 1 of vertex 2, found at record float 8 * 2 + 3
        // + 1 = 20.
        ASSERT_TRUE(
            sameBits(sphere.getVertexRecords()[8 * (i / 3) + 3 + i % 3], sphere.getNormals()[i]))
            << i;
    }
    for (std::size_t i = 0; i < sphere.getIndices().size(); i += 3) {
        // Swapping the outer two corners reverses the winding and keeps the middle one, so a
        // second turn restores the exact order and not merely an equivalent rotation of it.
        ASSERT_EQ(sphere.getIndices()[i], original.getIndices()[i + 2]);
        ASSERT_EQ(sphere.getIndices()[i + 1], original.getIndices()[i + 1]);
        ASSERT_EQ(sphere.getIndices()[i + 2], original.getIndices()[i]);
    }

    sphere.turnInsideOut();
    EXPECT_TRUE(sameMesh(sphere, original));
}

TEST_P(SphereMesh, UpAxisIsARotationOfTheZUpMesh) {
    const Sphere sphere = make();
    const Sphere zUp(grid().radius, grid().sectors, grid().stacks, smooth(), 3);
    EXPECT_TRUE(sameBits(sphere.getTexCoords(), zUp.getTexCoords()));
    // The axis change is a proper rotation, not a mirror image, so the winding survives and the
    // indices need no change.
    EXPECT_EQ(sphere.getIndices(), zUp.getIndices());
    EXPECT_EQ(sphere.getLineIndices(), zUp.getLineIndices());
    for (const auto& lists : {std::make_pair(&sphere.getVertices(), &zUp.getVertices()),
                              std::make_pair(&sphere.getNormals(), &zUp.getNormals())}) {
        const std::vector<float>& turned = *lists.first;
        const std::vector<float>& source = *lists.second;
        for (std::size_t k = 0; k + 2 < source.size(); k += 3) {
            const float x = source[k], y = source[k + 1], z = source[k + 2];
            float expected[3] = {x, y, z};
            // The pole (0, 0, 1) goes to (1, 0, 0) for X up and to (0, 1, 0) for Y up. The minus
            // sign is what makes each a rotation: swapping two axes without it would mirror the
            // mesh and turn its faces inwards.
            if (upAxis() == 1) {
                expected[0] = z, expected[2] = -x;
            } else if (upAxis() == 2) {
                expected[1] = z, expected[2] = -y;
            }
            for (int c = 0; c < 3; ++c) {
                ASSERT_TRUE(sameBits(turned[k + c], expected[c])) << "float " << k + c;
            }
        }
    }
}

// No axis among the parameters: the expected positions are worked out for Z up, and the rotation
// test covers the other axes.
class SphereGrid : public ::testing::TestWithParam<std::tuple<Grid, bool>> {
protected:
    const Grid& grid() const { return std::get<0>(GetParam()); }
    bool smooth() const { return std::get<1>(GetParam()); }
};

// Grid arithmetic as described, one vertex at a time; the generators share trigonometry
// between rings and sectors and must still produce the same floats.
TEST_P(SphereGrid, PositionsAreTheGridComputedPerVertex) {
    const Sphere sphere(grid().radius, grid().sectors, grid().stacks, smooth(), 3);
    const float pi = std::acos(-1.0f);
    // The comparisons below are exact, so the order of the float operations matters here. An equal
    // formula on paper, such as multiplying j by 2 pi before dividing, may round differently.
    const float sectorStep = (pi + pi) / float(grid().sectors);
    const float stackStep = pi / float(grid().stacks);
    // Ring i runs from the top pole (0) to the bottom one (stacks), and j goes round from the X
    // axis. Returns x, y, z, s, t. On a 4 x 2 grid of radius 1, i = 1 and j = 1 give stack angle 0
    // and sector angle 90 degrees: about (0, 1, 0) with texture coordinates (0.25, 0.5).
    auto gridPoint = [&](int i, int j) {
        const float stackAngle = pi * 0.5f - float(i) * stackStep;
        const float xy = grid().radius * std::cos(stackAngle);
        const float sectorAngle = float(j) * sectorStep;
        return std::array<float, 5>{xy * std::cos(sectorAngle), xy * std::sin(sectorAngle),
                                    grid().radius * std::sin(stackAngle),
                                    float(j) / float(grid().sectors),
                                    float(i) / float(grid().stacks)};
    };
    // A failed ASSERT leaves only this lambda, so the test goes on to the next vertex.
    auto expectVertexIs = [&](std::uint32_t k, int i, int j) {
        const std::array<float, 5> point = gridPoint(i, j);
        for (int c = 0; c < 3; ++c) {
            ASSERT_TRUE(sameBits(sphere.getVertices()[3 * k + c], point[c]))
                << "vertex " << k << " grid " << i << "," << j;
        }
        for (int c = 0; c < 2; ++c) {
            ASSERT_TRUE(sameBits(sphere.getTexCoords()[2 * k + c], point[3 + c])) << k;
        }
    };

    const int stacks = grid().stacks, sectors = grid().sectors;
    std::uint32_t k = 0;
    if (smooth()) {
        // Multiplying by the inverse is part of the expected result, since dividing by the radius
        // can differ in the last bit.
        const float lengthInv = 1.0f / grid().radius;
        for (int i = 0; i <= stacks; ++i) {
            // j runs up to and including sectors, because the seam point is stored again with s =
            // 1. Vertex (i, j) is therefore number i * (sectors + 1) + j.
            for (int j = 0; j <= sectors; ++j, ++k) {
                expectVertexIs(k, i, j);
                for (int c = 0; c < 3; ++c) {
                    ASSERT_TRUE(sameBits(sphere.getNormals()[3 * k + c],
                                         sphere.getVertices()[3 * k + c] * lengthInv));
                }
            }
        }
        return;
    }
    for (int i = 0; i < stacks; ++i) {
        for (int j = 0; j < sectors; ++j) {
            const std::uint32_t first = k;
            expectVertexIs(k++, i, j);
            expectVertexIs(k++, i + 1, j);
            // Corners come as top left, bottom left, then the right-hand ones. Next to a pole two
            // corners of the cell coincide, so the first band leaves out the top right and the
            // last band the bottom right. The first band is tested first, which also settles the
            // case of a single stack.
            if (i == 0) {
                expectVertexIs(k++, i + 1, j + 1);
            } else if (i == stacks - 1) {
                expectVertexIs(k++, i, j + 1);
            } else {
                expectVertexIs(k++, i, j + 1);
                expectVertexIs(k++, i + 1, j + 1);
            }
            // Every vertex of a cell carries the normal of its first three corners.
            const std::vector<float>& p = sphere.getVertices();
            const std::array<float, 3> normal =
                triangleNormal(p[3 * first], p[3 * first + 1], p[3 * first + 2], p[3 * first + 3],
                               p[3 * first + 4], p[3 * first + 5], p[3 * first + 6],
                               p[3 * first + 7], p[3 * first + 8]);
            // k has already moved past the cell, so this covers its three or four vertices.
            for (std::uint32_t v = first; v < k; ++v) {
                for (int c = 0; c < 3; ++c) {
                    ASSERT_TRUE(sameBits(sphere.getNormals()[3 * v + c], normal[c])) << v;
                }
            }
        }
    }
}

// Negating all positions leaves the edge cross products unchanged, since two signs cancel, while
// the centroids change side. The faces therefore point inwards without any change of index order.
// The count must exceed 0 to show that something was judged.
TEST(SphereNegativeRadius, MirrorsThroughTheCentreAndFacesInwards) {
    for (bool smooth : {true, false}) {
        const Sphere mirrored(-2, 12, 6, smooth, 2);
        const Sphere plain(2, 12, 6, smooth, 2);
        for (std::size_t i = 0; i < plain.getVertices().size(); ++i) {
            ASSERT_TRUE(sameBits(mirrored.getVertices()[i], -plain.getVertices()[i])) << i;
        }
        EXPECT_GT(checkOrientation(mirrored, -1.0), 0);
    }
}

// Sectors, stacks, radius. One stack has a single band, two stacks have pole bands only, and three
// have one ordinary band between them, so each branch of the flat layout is reached.
const Grid solidGrids[] = {{36, 18, 1},  {5, 1, 1},  {3, 2, 2.5f}, {4, 2, 1},
                           {7, 3, 0.5f}, {13, 9, 3}, {100, 51, 1}};
// One or two sectors enclose no volume: orientation is undefined, everything else holds.
const Grid thinGrids[] = {{1, 1, 1}, {1, 4, 1}, {2, 3, 1}};

INSTANTIATE_TEST_SUITE_P(Solid, SphereMesh,
                         ::testing::Combine(::testing::ValuesIn(solidGrids), ::testing::Bool(),
                                            ::testing::Values(1, 2, 3)));
INSTANTIATE_TEST_SUITE_P(Thin, SphereMesh,
                         ::testing::Combine(::testing::ValuesIn(thinGrids), ::testing::Bool(),
                                            ::testing::Values(1, 2, 3)));
// Tests of the base fixture are not inherited: this runs only the orientation test, which is why
// the thin grids have no counterpart here.
INSTANTIATE_TEST_SUITE_P(Solid, SphereSolid,
                         ::testing::Combine(::testing::ValuesIn(solidGrids), ::testing::Bool(),
                                            ::testing::Values(1, 2, 3)));
INSTANTIATE_TEST_SUITE_P(Solid, SphereGrid,
                         ::testing::Combine(::testing::ValuesIn(solidGrids), ::testing::Bool()));
INSTANTIATE_TEST_SUITE_P(Thin, SphereGrid,
                         ::testing::Combine(::testing::ValuesIn(thinGrids), ::testing::Bool()));

}  // namespace
