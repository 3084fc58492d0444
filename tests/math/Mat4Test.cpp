/*
 * Checks a 4 x 4 float matrix against values worked out by hand and against glm. The helpers
 * either send a point through a matrix or compare all sixteen elements, and the two parameterised
 * suites at the end repeat the glm comparison over tables of transforms and projections. Two
 * opposite orders matter throughout: chained calls multiply from the left, so the first call acts
 * on a point first, while in a product written with * the right operand does. Angles go into the
 * matrix under test in degrees and into glm in radians.
 */
#include <spheres/math/Mat4.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

using namespace spheres;

namespace {

using Vec4 = std::array<float, 4>;

// Multiplies the matrix by a column vector. Storage is column by column, so row r of column k is
// m[4 * k + r], and the translation in m[12] to m[14] counts only as far as p[3] is non-zero.
// There is no division by w.
Vec4 transform(const Mat4& matrix, const Vec4& p) {
    Vec4 result{};
    for (int r = 0; r < 4; ++r) {
        for (int k = 0; k < 4; ++k) {
            result[r] += matrix.m[4 * k + r] * p[k];
        }
    }
    return result;
}

// The tolerance is absolute for each component; 0 asks for exact equality.
void expectPointNear(const Vec4& actual, const Vec4& expected, float tolerance) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
    }
}

// glm also stores its matrices by column, so the sixteen floats are copied straight across with no
// transpose.
Mat4 fromGlm(const glm::mat4& matrix) {
    Mat4 result;
    const float* source = glm::value_ptr(matrix);
    for (int i = 0; i < 16; ++i) {
        result.m[i] = source[i];
    }
    return result;
}

// Our degree factor is one ulp above glm's, so angles differ by about 1e-7 relative.
void expectMatrixNear(const Mat4& actual, const Mat4& expected) {
    for (int i = 0; i < 16; ++i) {
        // Absolute near zero and relative for large elements: an expected 0 allows 2e-5, an
        // expected 100 about 2e-3. A purely relative bound would allow nothing where the expected
        // element is 0.
        const float tolerance = 2e-5f * (1.0f + std::fabs(expected.m[i]));
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
    }
}

}  // namespace

// In a 4 x 4 array the diagonal is at 0, 5, 10 and 15, the multiples of five.
TEST(Mat4, StartsAsIdentityAndIdentityResets) {
    Mat4 matrix;
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(matrix.m[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    }
    // Translation, rotation and scale together disturb the diagonal, the other rotation elements
    // and the last column before the reset.
    matrix.translate(1, 2, 3).rotateX(30).scale(2, 2, 2).identity();
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(matrix.m[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    }
}

TEST(Mat4, RightAngleRotationsMapTheAxes) {
    // These fix the direction of positive angles, counter-clockwise seen from the tip of the axis:
    // Y goes to Z about X, Z to X about Y, and X to Y about Z. The tolerance is needed because the
    // float cosine of 90 degrees is not exactly 0.
    expectPointNear(transform(Mat4().rotateX(90), {0, 1, 0, 1}), {0, 0, 1, 1}, 1e-6f);
    expectPointNear(transform(Mat4().rotateY(90), {0, 0, 1, 1}), {1, 0, 0, 1}, 1e-6f);
    expectPointNear(transform(Mat4().rotate(90, 0, 0, 1), {1, 0, 0, 1}), {0, 1, 0, 1}, 1e-6f);
}

TEST(Mat4, TransformsApplyInCallOrder) {
    // The translation after the rotation is not turned by it.
    Mat4 moved;
    // Exact comparison works here: the rotation leaves the last column at (0, 0, 0, 1), so the
    // translation only adds 2.5 to a zero.
    moved.rotateY(90).translate(2.5f, 0, 0);
    EXPECT_EQ(moved.m[12], 2.5f);
    EXPECT_EQ(moved.m[13], 0.0f);
    EXPECT_EQ(moved.m[14], 0.0f);

    // Translated first, then turned: +X ends on -Z.
    expectPointNear(transform(Mat4().translate(1, 0, 0).rotateY(90), {0, 0, 0, 1}), {0, 0, -1, 1},
                    1e-6f);
    // Scaling gives (2, 3, 4) and the shift then adds 1 to each. Small whole numbers are exact in
    // float, hence the zero tolerance.
    expectPointNear(transform(Mat4().scale(2, 3, 4).translate(1, 1, 1), {1, 1, 1, 1}), {3, 4, 5, 1},
                    0.0f);
}

TEST(Mat4, RotateAboutZMatchesTheElementaryRotation) {
    // Besides a plain and a right angle, the list has zero, a negative angle and one beyond a full
    // turn, none of which may need reducing by the caller.
    for (float angle : {0.0f, 17.0f, 90.0f, 135.5f, -60.0f, 400.0f}) {
        const Mat4 matrix = Mat4().rotate(angle, 0, 0, 1);
        const float radians = angle * 0.017453294f;
        const float co = std::cos(radians), si = std::sin(radians);
        // Listed by column, so the sine at index 1 is row 1 of column 0 and the negative sine at
        // index 4 is row 0 of column 1.
        const float expected[16] = {co, si, 0, 0, -si, co, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(matrix.m[i], expected[i], 1e-6f) << "angle " << angle << " element " << i;
        }
    }
}

// Degrees become radians through the float 3.141593 / 180, one ulp above the float nearest
// pi / 180. Near a right angle the cosine is about the angle's distance from pi / 2, so that ulp
// shows in every bit of it: the elements must be exactly those of the stated factor.
TEST(Mat4, RotationsConvertDegreesWithTheStatedFactor) {
    constexpr float stated = 0.017453294f;
    constexpr float nearestPiOver180 = 0.017453292f;
    // If both literals rounded to the same float, the exact comparisons below could not tell which
    // factor was used.
    static_assert(stated != nearestPiOver180, "the two factors must be different floats");
    for (float angle : {90.0f, -90.0f, 270.0f}) {
        const float co = std::cos(angle * stated);
        const float si = std::sin(angle * stated);
        // Makes sure for each angle that the choice of factor shows in the cosine. The sine is
        // flat near these angles and would come out the same with either factor, so the cosine
        // checks carry the test.
        ASSERT_NE(co, std::cos(angle * nearestPiOver180)) << "angle " << angle;
        const Mat4 x = Mat4().rotateX(angle);
        EXPECT_EQ(x.m[5], co) << "angle " << angle;
        EXPECT_EQ(x.m[6], si) << "angle " << angle;
        const Mat4 y = Mat4().rotateY(angle);
        EXPECT_EQ(y.m[0], co) << "angle " << angle;
        EXPECT_EQ(y.m[8], si) << "angle " << angle;
        const Mat4 z = Mat4().rotate(angle, 0, 0, 1);
        EXPECT_EQ(z.m[0], co) << "angle " << angle;
        EXPECT_EQ(z.m[1], si) << "angle " << angle;
    }
}

TEST(Mat4, RotateKeepsANonUnitAxis) {
    // Half a turn about (0, 0, 2): t = 2, so z is scaled by 2 * 2 * 2 - 1.
    const Mat4 matrix = Mat4().rotate(180, 0, 0, 2);
    EXPECT_NEAR(matrix.m[0], -1.0f, 1e-6f);
    EXPECT_NEAR(matrix.m[5], -1.0f, 1e-6f);
    EXPECT_NEAR(matrix.m[10], 7.0f, 1e-5f);
}

TEST(Mat4, ProductAppliesTheRightOperandFirstAndSumsInOrder) {
    Mat4 turn;
    turn.rotateY(90);
    Mat4 shift;
    shift.translate(1, 0, 0);
    // The origin is shifted to (1, 0, 0) and then turned to (0, 0, -1). With the operands swapped
    // the turn leaves the origin in place and only the shift shows.
    expectPointNear(transform(turn * shift, {0, 0, 0, 1}), {0, 0, -1, 1}, 1e-6f);
    expectPointNear(transform(shift * turn, {0, 0, 0, 1}), {1, 0, 0, 1}, 1e-6f);

    // Row 0 of a is (1e8, 1, -1e8, 0): left to right the 1 is absorbed, so the sum is 0.
    Mat4 a;
    // Indices 0, 4, 8 and 12 make up row 0. Floats near 1e8 are 8 apart, so 1e8 + 1 rounds back to
    // 1e8; cancelling the two large terms first would give 1 instead of 0.
    a.m[0] = 1e8f;
    a.m[4] = 1.0f;
    a.m[8] = -1e8f;
    a.m[12] = 0.0f;
    Mat4 b;
    b.m[0] = b.m[1] = b.m[2] = 1.0f;
    b.m[3] = 0.0f;
    EXPECT_EQ((a * b).m[0], 0.0f);
}

TEST(Mat4, PerspectiveOfTheScene) {
    const Mat4 matrix = perspectiveMatrix(40, 3, 0.1f, 100);
    // With near 0.1 and far 100 this is -(100 + 0.1) / (100 - 0.1), and m[14] is -2 * 100 * 0.1 /
    // 99.9.
    EXPECT_FLOAT_EQ(matrix.m[10], -1.002002f);
    EXPECT_FLOAT_EQ(matrix.m[14], -0.2002002f);
    // This element puts -z into w, which gives the perspective divide; m[15] must be 0 so that
    // nothing is added to it.
    EXPECT_EQ(matrix.m[11], -1.0f);
    EXPECT_EQ(matrix.m[15], 0.0f);
    // Tangent of half the vertical angle, 20 degrees, about 0.364. That makes m[5] about 2.75, and
    // m[0] a third of it for the aspect of 3.
    const float tangent = std::tan(std::acos(-1.0f) * (40.0f / 180.0f) * 0.5f);
    EXPECT_FLOAT_EQ(matrix.m[5], 1.0f / tangent);
    EXPECT_FLOAT_EQ(matrix.m[0], 1.0f / (3.0f * tangent));
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13}) {
        EXPECT_EQ(matrix.m[i], 0.0f) << i;
    }
}

TEST(Mat4, OrthoMapsTheWindowToNormalisedCoordinates) {
    const Mat4 matrix = orthoMatrix(0, 1500, 0, 500, -1, 1);
    expectPointNear(transform(matrix, {0, 0, 0, 1}), {-1, -1, 0, 1}, 1e-6f);
    expectPointNear(transform(matrix, {1500, 500, 0, 1}), {1, 1, 0, 1}, 1e-6f);
    EXPECT_EQ(matrix.m[14], 0.0f);
    // The depth offset for -1 to 1 is a negated zero. EXPECT_EQ treats -0 and 0 as equal, so the
    // sign needs its own check.
    EXPECT_TRUE(std::signbit(matrix.m[14]));
    EXPECT_EQ(matrix.m[15], 1.0f);
}

// A zero width divides 2 by 0 for the scale, giving infinity, and 0 by 0 for the offset, giving
// NaN. The functions return such matrices as they are, so a caller that can meet an empty window
// has to expect them.
TEST(Mat4, ZeroSizedWindowGivesNonFiniteElements) {
    EXPECT_FALSE(std::isfinite(orthoMatrix(0, 0, 0, 0, -1, 1).m[0]));
    EXPECT_TRUE(std::isnan(orthoMatrix(0, 0, 0, 0, -1, 1).m[12]));
    EXPECT_FALSE(std::isfinite(perspectiveMatrix(40, 0, 0.1f, 100).m[0]));
}

struct TransformCase {
    float angle;
    glm::vec3 axis;  // unit length, as rotate expects
    glm::vec3 translation;
    glm::vec3 scale;
};

class Mat4AgainstGlm : public ::testing::TestWithParam<TransformCase> {};

TEST_P(Mat4AgainstGlm, ElementaryTransformsAndTheirChain) {
    const TransformCase& c = GetParam();
    const glm::mat4 one(1.0f);
    const float radians = glm::radians(c.angle);
    const glm::mat4 rotation = glm::rotate(one, radians, c.axis);
    const glm::mat4 translation = glm::translate(one, c.translation);
    const glm::mat4 scaling = glm::scale(one, c.scale);

    expectMatrixNear(Mat4().rotate(c.angle, c.axis.x, c.axis.y, c.axis.z), fromGlm(rotation));
    expectMatrixNear(Mat4().rotateX(c.angle), fromGlm(glm::rotate(one, radians, {1, 0, 0})));
    expectMatrixNear(Mat4().rotateY(c.angle), fromGlm(glm::rotate(one, radians, {0, 1, 0})));

    // Premultiplying a full projection exercises every column, including the bottom row.
    const glm::mat4 projection = glm::perspective(glm::radians(50.0f), 1.5f, 0.5f, 40.0f);
    // Each call multiplies from the left, so the glm product below lists the same steps backwards:
    // the last call, rotateY, stands leftmost and the projection rightmost.
    Mat4 chain = fromGlm(projection);
    chain.translate(c.translation.x, c.translation.y, c.translation.z)
        .rotate(c.angle, c.axis.x, c.axis.y, c.axis.z)
        .scale(c.scale.x, c.scale.y, c.scale.z)
        .rotateX(c.angle)
        .rotateY(-c.angle);
    const glm::mat4 expected = glm::rotate(one, -radians, {0, 1, 0}) *
                               glm::rotate(one, radians, {1, 0, 0}) * scaling * rotation *
                               translation * projection;
    expectMatrixNear(chain, fromGlm(expected));
    // The product operator takes its operands in the same order as glm's, unlike the chain.
    expectMatrixNear(fromGlm(rotation) * fromGlm(translation), fromGlm(rotation * translation));
}

// The rows cover no turn, a full turn, negative angles, nearly two turns, a mirroring scale and
// oblique axes such as (0.48, 0.6, 0.64), whose squares sum to 1.
INSTANTIATE_TEST_SUITE_P(
    Table, Mat4AgainstGlm,
    ::testing::Values(TransformCase{0, {0, 0, 1}, {0, 0, 0}, {1, 1, 1}},
                      TransformCase{30, {1, 0, 0}, {2.5f, 0, -4}, {1, 2, 3}},
                      TransformCase{-45, {0, 1, 0}, {-10, 20, 0.25f}, {0.5f, 0.5f, 0.5f}},
                      TransformCase{90, {0, 0, 1}, {0, -3, 7}, {-1, 1, 1}},
                      TransformCase{123.4f, {0.6f, 0.8f, 0}, {100, -100, 50}, {2, 2, 2}},
                      TransformCase{-270, {0.48f, 0.6f, 0.64f}, {1, 1, 1}, {3, 1, 0.25f}},
                      TransformCase{360, {0, 0.6f, -0.8f}, {0, 0, -5}, {1, 1, 4}},
                      TransformCase{719, {-0.36f, 0.48f, 0.8f}, {-0.5f, 8, 2}, {1, 1, 1}}));

// One row feeds both projections, which share near and far. The angle is in degrees.
struct ProjectionCase {
    float fovY, aspect, near, far;
    float left, right, bottom, top;
};

class ProjectionAgainstGlm : public ::testing::TestWithParam<ProjectionCase> {};

// Agreement relies on glm's default conventions, right-handed with depth from -1 to 1; its
// configuration macros for other conventions would change the expected side.
TEST_P(ProjectionAgainstGlm, PerspectiveAndOrtho) {
    const ProjectionCase& c = GetParam();
    expectMatrixNear(perspectiveMatrix(c.fovY, c.aspect, c.near, c.far),
                     fromGlm(glm::perspective(glm::radians(c.fovY), c.aspect, c.near, c.far)));
    expectMatrixNear(orthoMatrix(c.left, c.right, c.bottom, c.top, c.near, c.far),
                     fromGlm(glm::ortho(c.left, c.right, c.bottom, c.top, c.near, c.far)));
}

// The fourth row has bottom 600 and top 0, which turns the sign of the y scale, and the third and
// fifth use windows off centre.
INSTANTIATE_TEST_SUITE_P(Table, ProjectionAgainstGlm,
                         ::testing::Values(ProjectionCase{40, 3, 0.1f, 100, 0, 1500, 0, 500},
                                           ProjectionCase{60, 1, 1, 10, -1, 1, -1, 1},
                                           ProjectionCase{90, 0.5f, 0.01f, 1000, -5, 3, 2, 9},
                                           ProjectionCase{15, 16.0f / 9, 2, 3, 0, 800, 600, 0},
                                           ProjectionCase{120, 2, 0.5f, 50, 10, 20, -7, -1}));
