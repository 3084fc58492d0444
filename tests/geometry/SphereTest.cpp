/*
 * Pins the sphere mesh to known values: the printed report, the counts, and the first vertices,
 * normals, indices and line segments of both shadings. Most meshes are 36 sectors by 18 stacks,
 * where a sector and a stack both span 10 degrees, so expected positions reduce to a few sines and
 * cosines. Later tests pass parameters outside the normal range and state which are corrected,
 * which are kept as given and which leave the mesh empty. Each test builds its own spheres, and
 * the helpers only compare or print.
 */
#include <spheres/geometry/Sphere.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

#include "SphereTestSupport.h"

using namespace spheres;

namespace {

const float pi = std::acos(-1.0f);
// pi / 18 is 10 degrees. These constants are initialized from top to bottom, so pi has to stay
// first.
const float sin10 = std::sin(pi / 18);
const float cos10 = std::cos(pi / 18);

// The tolerance is needed even for zeros: the cosine of a float quarter turn is about 4e-8 in
// size, so pole vertices are not exactly on the axis.
void expectVertex(const Sphere& sphere, std::uint32_t k, float x, float y, float z) {
    const std::vector<float>& v = sphere.getVertices();
    EXPECT_NEAR(v[3 * k], x, 1e-6f) << "vertex " << k;
    EXPECT_NEAR(v[3 * k + 1], y, 1e-6f) << "vertex " << k;
    EXPECT_NEAR(v[3 * k + 2], z, 1e-6f) << "vertex " << k;
}

// Looser than for positions because the expected normals are written with four decimals.
void expectNormal(const Sphere& sphere, std::uint32_t k, float x, float y, float z) {
    const std::vector<float>& n = sphere.getNormals();
    EXPECT_NEAR(n[3 * k], x, 5e-5f) << "normal " << k;
    EXPECT_NEAR(n[3 * k + 1], y, 5e-5f) << "normal " << k;
    EXPECT_NEAR(n[3 * k + 2], z, 5e-5f) << "normal " << k;
}

void expectTexCoord(const Sphere& sphere, std::uint32_t k, float s, float t) {
    EXPECT_FLOAT_EQ(sphere.getTexCoords()[2 * k], s) << "texture coordinate " << k;
    EXPECT_FLOAT_EQ(sphere.getTexCoords()[2 * k + 1], t) << "texture coordinate " << k;
}

std::string reportOf(const Sphere& sphere) {
    std::ostringstream out;
    sphere.printReport(out);
    return out.str();
}

}  // namespace

TEST(SphereReport, SmoothYUpSphere) {
    EXPECT_EQ(reportOf(Sphere(1, 36, 18, true, 2)),
              "===== Sphere =====\n"
              "        Radius: 1\n"
              "  Sector Count: 36\n"
              "   Stack Count: 18\n"
              "Smooth Shading: true\n"
              "       Up Axis: Y\n"
              "Triangle Count: 1224\n"
              "   Index Count: 3672\n"
              "  Vertex Count: 703\n"
              "  Normal Count: 703\n"
              "TexCoord Count: 703\n");
}

TEST(SphereReport, ShadingAndAxisNames) {
    struct Case {
        bool smooth;
        int upAxis;
        const char* lines;
    };
    for (const Case& c : {Case{false, 1, "Smooth Shading: false\n       Up Axis: X\n"},
                          Case{true, 3, "Smooth Shading: true\n       Up Axis: Z\n"},
                          Case{false, 7, "Smooth Shading: false\n       Up Axis: Z\n"}}) {
        const std::string report = reportOf(Sphere(2.5f, 5, 3, c.smooth, c.upAxis));
        EXPECT_NE(report.find("        Radius: 2.5\n"), std::string::npos) << report;
        EXPECT_NE(report.find(c.lines), std::string::npos) << report;
    }
}

TEST(SphereReport, FlushesAfterTheLastLine) {
    // Counts how often the stream is flushed. Ending each of the report's 11 lines with std::endl
    // would give 11, and leaving out the flush 0.
    struct CountingBuffer : std::stringbuf {
        int syncs = 0;
        int sync() override {
            ++syncs;
            return std::stringbuf::sync();
        }
    } buffer;
    std::ostream out(&buffer);
    Sphere(1, 4, 2, true, 3).printReport(out);
    EXPECT_EQ(buffer.syncs, 1);
    EXPECT_EQ(buffer.str().back(), '\n');
}

TEST(SphereCounts, TheTwoSceneMeshes) {
    const Sphere smooth(1, 36, 18, true, 2);
    const Sphere flat(1, 36, 18, false, 2);
    // Shading changes neither the triangles nor the segments, only how many vertices they share:
    // 19 * 37 = 703 when smooth, 36 * 70 = 2520 when flat.
    for (const Sphere* sphere : {&smooth, &flat}) {
        EXPECT_EQ(sphere->getIndexCount(), 3672u);
        EXPECT_EQ(sphere->getTriangleCount(), 1224u);
        EXPECT_EQ(sphere->getLineIndexCount(), 2520u);
        EXPECT_EQ(sphere->getIndexBytes(), 4u * 3672u);
        EXPECT_EQ(sphere->getRecordBytes(), 32u * sphere->getVertexCount());
        EXPECT_EQ(sphere->getRecordStride(), 32);
        EXPECT_EQ(sphere->getNormalCount(), sphere->getVertexCount());
        EXPECT_EQ(sphere->getTexCoordCount(), sphere->getVertexCount());
    }
    EXPECT_EQ(smooth.getVertexCount(), 703u);
    EXPECT_EQ(flat.getVertexCount(), 2520u);
}

TEST(SphereUpAxis, YUpMeshesStartAtTheTopPole) {
    const Sphere smooth(1, 36, 18, true, 2);
    const Sphere flat(1, 36, 18, false, 2);
    expectVertex(smooth, 0, 0, 1, 0);
    expectVertex(flat, 0, 0, 1, 0);
    // At radius 1 a smooth normal equals its position. The vertex checked next is on ring 9 of 18,
    // the equator, at sector 9 of 36; a ring has 37 points because of the seam.
    EXPECT_TRUE(sameBits(smooth.getNormals(), smooth.getVertices()));
    // On the equator sector angle 90 degrees lies on -Z.
    expectVertex(smooth, 9 * 37 + 9, 0, 0, -1);
}

TEST(SmoothGeneration, FirstVerticesIndicesAndSegments) {
    const Sphere sphere(1, 36, 18, true, 3);
    expectVertex(sphere, 0, 0, 0, 1);
    expectTexCoord(sphere, 0, 0, 0);
    // Vertex 37 opens ring 1, 10 degrees below the pole. Its stack angle is 80 degrees, whose
    // cosine is sin10 and whose sine is cos10.
    expectVertex(sphere, 37, sin10, 0, cos10);
    expectTexCoord(sphere, 37, 0, 1.0f / 18);
    EXPECT_EQ(sphere.getTexCoords()[2 * 36], 1.0f);  // the seam point of ring 0

    const std::vector<std::uint32_t>& indices = sphere.getIndices();
    // In the top band each cell keeps only the triangle with a single corner at the pole. For the
    // first cell that is 1, 37, 38; vertex 0 lies at the same point as 1 and is left out.
    EXPECT_EQ(std::vector<std::uint32_t>(indices.begin(), indices.begin() + 6),
              (std::vector<std::uint32_t>{1, 37, 38, 2, 38, 39}));
    const std::vector<std::uint32_t>& lines = sphere.getLineIndices();
    // Only downward segments appear here, since the top ring is a single point and gets none along
    // it.
    EXPECT_EQ(std::vector<std::uint32_t>(lines.begin(), lines.begin() + 4),
              (std::vector<std::uint32_t>{0, 37, 1, 38}));
}

// Each pole ring has one point more than the triangles need. At the top it is the first, at the
// bottom the last, number 19 * 37 - 1 = 702. The last is also on the seam, where no downward
// segment is drawn, so no segment uses it either.
TEST(SmoothGeneration, FirstAndLastVertexAreNoTriangleCorner) {
    const Sphere sphere(1, 36, 18, true, 3);
    const std::uint32_t last = sphere.getVertexCount() - 1;
    for (std::uint32_t index : sphere.getIndices()) {
        EXPECT_NE(index, 0u);
        EXPECT_NE(index, last);
    }
    int segmentsAtFirst = 0;
    for (std::uint32_t index : sphere.getLineIndices()) {
        segmentsAtFirst += index == 0;
        EXPECT_NE(index, last);
    }
    EXPECT_EQ(segmentsAtFirst, 1);
}

// Rings of 7 points put vertex 7 straight below vertex 0. Both rings are poles, so there are no
// triangles and no segments along a ring, and the seam points 6 and 13 stay unused.
TEST(SmoothGeneration, OneStackHasOnlyMeridians) {
    const Sphere sphere(1, 6, 1, true, 3);
    EXPECT_EQ(sphere.getIndexCount(), 0u);
    EXPECT_EQ(sphere.getLineIndices(),
              (std::vector<std::uint32_t>{0, 7, 1, 8, 2, 9, 3, 10, 4, 11, 5, 12}));
}

TEST(FlatGeneration, FirstBandCell) {
    const Sphere sphere(1, 36, 18, false, 3);
    expectVertex(sphere, 0, 0, 0, 1);
    expectVertex(sphere, 1, sin10, 0, cos10);
    expectVertex(sphere, 2, sin10 * cos10, sin10 * sin10, cos10);
    expectTexCoord(sphere, 0, 0, 0);
    expectTexCoord(sphere, 1, 0, 1.0f / 18);
    expectTexCoord(sphere, 2, 1.0f / 36, 1.0f / 18);
    for (std::uint32_t k = 0; k < 3; ++k) {
        // One normal for the whole face: it tilts about 5 degrees, the middle of a band that runs
        // from 0 to 10.
        expectNormal(sphere, k, 0.0872f, 0.0076f, 0.9962f);
    }
    const std::vector<std::uint32_t>& lines = sphere.getLineIndices();
    // Each cell draws only its left side, as its right side belongs to the next cell.
    EXPECT_EQ(std::vector<std::uint32_t>(lines.begin(), lines.begin() + 4),
              (std::vector<std::uint32_t>{0, 1, 3, 4}));
    // 36 cells of three unshared vertices each, so the first 108 indices simply count up.
    for (std::uint32_t i = 0; i < 108; ++i) {
        EXPECT_EQ(sphere.getIndices()[i], i);
    }
}

TEST(FlatGeneration, SecondBandStartsAtVertex108) {
    const Sphere sphere(1, 36, 18, false, 3);
    for (std::uint32_t k = 108; k < 112; ++k) {
        expectNormal(sphere, k, 0.2588f, 0.0226f, 0.9657f);
    }
    const std::vector<std::uint32_t>& indices = sphere.getIndices();
    // Corners are top left 108, bottom left 109, top right 110 and bottom right 111. The two
    // triangles share the edge between 109 and 110 and run the same way round.
    EXPECT_EQ(std::vector<std::uint32_t>(indices.begin() + 108, indices.begin() + 114),
              (std::vector<std::uint32_t>{108, 109, 110, 110, 109, 111}));
    const std::vector<std::uint32_t>& lines = sphere.getLineIndices();
    // The first band used 36 * 2 = 72 line indices. From here on a cell adds its top edge to its
    // left side.
    EXPECT_EQ(std::vector<std::uint32_t>(lines.begin() + 72, lines.begin() + 76),
              (std::vector<std::uint32_t>{108, 109, 108, 110}));
}

TEST(TriangleNormal, UnitNormalOrZeroWhenDegenerate) {
    struct Case {
        float corners[9];
        std::array<float, 3> expected;
    };
    // In turn: three equal points, three points on a line, a right angle, the same with two
    // corners swapped, which flips the sign, and edges 3 and 4 long, whose cross product of length
    // 12 must be scaled to 1.
    const Case cases[] = {
        {{1, 2, 3, 1, 2, 3, 1, 2, 3}, {0, 0, 0}},
        {{0, 0, 0, 1, 1, 1, 2, 2, 2}, {0, 0, 0}},
        {{0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 1}},
        {{0, 0, 0, 0, 1, 0, 1, 0, 0}, {0, 0, -1}},
        {{5, 5, 5, 5, 8, 5, 5, 5, 9}, {1, 0, 0}},
        // Cross products 2.5e-7 and 4e-6 long, either side of the threshold.
        {{0, 0, 0, 0.0005f, 0, 0, 0, 0.0005f, 0}, {0, 0, 0}},
        {{0, 0, 0, 0.002f, 0, 0, 0, 0.002f, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        const float* p = c.corners;
        const std::array<float, 3> n =
            triangleNormal(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(n[i], c.expected[i], 1e-6f) << "corners from " << p[0] << " axis " << i;
        }
    }
}

// Parameters the two scene meshes never use.
TEST(SphereParameters, CountsBelowOneAreRaisedToOne) {
    struct Case {
        int sectors, stacks, expectedSectors, expectedStacks;
    };
    for (bool smooth : {true, false}) {
        // Each count is raised on its own: -5 x 3 becomes 1 x 3, not 1 x 1. The getters report the
        // raised values, and the mesh must equal one built from them directly.
        for (const Case& c : {Case{0, 0, 1, 1}, Case{-5, 3, 1, 3}, Case{4, -2, 4, 1},
                              Case{INT_MIN, INT_MIN, 1, 1}}) {
            const Sphere odd(1, c.sectors, c.stacks, smooth, 2);
            const Sphere plain(1, c.expectedSectors, c.expectedStacks, smooth, 2);
            EXPECT_EQ(odd.getSectorCount(), c.expectedSectors);
            EXPECT_EQ(odd.getStackCount(), c.expectedStacks);
            EXPECT_TRUE(sameMesh(odd, plain)) << c.sectors << " x " << c.stacks;
        }
    }
}

TEST(SphereParameters, UnknownUpAxisKeepsZUp) {
    for (bool smooth : {true, false}) {
        const Sphere zUp(1, 8, 4, smooth, 3);
        for (int axis : {0, 4, -1, INT_MAX}) {
            const Sphere odd(1, 8, 4, smooth, axis);
            // Unlike the sector and stack counts, the axis is kept as passed, although the mesh is
            // built Z up.
            EXPECT_EQ(odd.getUpAxis(), axis);
            EXPECT_TRUE(sameMesh(odd, zUp)) << "axis " << axis;
        }
    }
}

TEST(SphereParameters, MeshTooLargeFor32BitSizesIsLeftEmpty) {
    struct Case {
        int sectors, stacks;
        bool smooth;
    };
    // 67108863 sectors and one stack make exactly 2^27 smooth vertices: 4 GiB of records.
    for (const Case& c :
         {Case{67108863, 1, true}, Case{INT_MAX, INT_MAX, true}, Case{INT_MAX, INT_MAX, false},
          Case{INT_MAX, 1, false}, Case{1 << 14, 1 << 14, true}, Case{44739243, 1, false}}) {
        // Records take 32 bytes per vertex, so 2^27 vertices need 2^32 bytes, one more than 32
        // bits can hold. The last flat case has 3 * 44739243 = 2^27 + 1 vertices. The requested
        // sectors and stacks stay readable even though the mesh is empty.
        Sphere sphere(1, c.sectors, c.stacks, c.smooth, 2);
        EXPECT_EQ(sphere.getSectorCount(), c.sectors);
        EXPECT_EQ(sphere.getStackCount(), c.stacks);
        EXPECT_EQ(sphere.getVertexCount(), 0u);
        EXPECT_EQ(sphere.getIndexCount(), 0u);
        EXPECT_EQ(sphere.getLineIndexCount(), 0u);
        EXPECT_EQ(sphere.getRecordBytes(), 0u);
        EXPECT_EQ(sphere.getIndexBytes(), 0u);
        // Zero capacity shows that the mesh was refused before any room for records was set aside.
        EXPECT_EQ(sphere.getVertexRecords().capacity(), 0u);
        sphere.turnInsideOut();
        EXPECT_NE(reportOf(sphere).find("  Vertex Count: 0\n"), std::string::npos);
    }
}

TEST(SphereParameters, DegenerateRadiusStillGivesAValidMesh) {
    for (float radius : {0.0f, INFINITY, -INFINITY, NAN}) {
        for (bool smooth : {true, false}) {
            Sphere sphere(radius, 12, 6, smooth, 2);
            const Sphere unit(1, 12, 6, smooth, 2);
            // The radius only scales positions, so the counts and indices must match those of a
            // unit sphere even for infinity or NaN.
            EXPECT_EQ(sphere.getVertexCount(), unit.getVertexCount());
            EXPECT_EQ(sphere.getIndices(), unit.getIndices());
            EXPECT_EQ(sphere.getLineIndices(), unit.getLineIndices());
            const Sphere before = sphere;
            sphere.turnInsideOut();
            sphere.turnInsideOut();
            // NaN is unequal to itself under ==, so the NaN case passes only if sameMesh does not
            // compare floats that way.
            EXPECT_TRUE(sameMesh(sphere, before)) << "radius " << radius;
        }
    }
    // With radius 0 every flat face is degenerate, so its normal is zero.
    const Sphere point(0, 12, 6, false, 3);
    for (float component : point.getNormals()) {
        EXPECT_EQ(component, 0.0f);
    }
}
