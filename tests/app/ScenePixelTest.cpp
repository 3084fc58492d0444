// Rendered frames against a CPU model of the scene: ray-sphere hits in eye space lit with the
// lighting program's formula.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "AppGlTest.h"
#include "BmpFile.h"
#include "Scene.h"
#include "SphereBuffers.h"
#include "Texture.h"

using namespace spheres;

namespace {

constexpr int frameWidth = 1500;
constexpr int frameHeight = 500;
const float pi = std::acos(-1.0f);

struct Vec3 {
    float x, y, z;
};
Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator*(float k, Vec3 a) {
    return {k * a.x, k * a.y, k * a.z};
}
float dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 normalized(Vec3 a) {
    return (1.0f / std::sqrt(dot(a, a))) * a;
}

struct Rgb {
    float r, g, b;
};

// Eye ray through the centre of a pixel counted from the top-left, as the screenshots show it.
Vec3 rayThrough(int x, int yFromTop) {
    const float tangent = std::tan(40.0f * pi / 180.0f * 0.5f);
    const float aspect = static_cast<float>(frameWidth) / frameHeight;
    const float ndcX = (x + 0.5f) / frameWidth * 2.0f - 1.0f;
    const float ndcY = 1.0f - (yFromTop + 0.5f) / frameHeight * 2.0f;
    return {ndcX * tangent * aspect, ndcY * tangent, -1.0f};
}

struct SphereHit {
    bool found = false;
    Vec3 point{};
    Vec3 outward{};  // unit, from the centre through the point
};

// The near or the far intersection of the ray with a unit sphere centred at (centreX, 0, -d).
SphereHit hitSphere(int x, int yFromTop, float centreX, float viewDistance, bool farSide) {
    const Vec3 dir = rayThrough(x, yFromTop);
    const Vec3 centre{centreX, 0.0f, -viewDistance};
    const float a = dot(dir, dir);
    const float b = -2.0f * dot(dir, centre);
    const float c = dot(centre, centre) - 1.0f;
    const float disc = b * b - 4.0f * a * c;
    SphereHit hit;
    if (disc < 0.0f) {
        return hit;
    }
    const float t = (-b + (farSide ? 1.0f : -1.0f) * std::sqrt(disc)) / (2.0f * a);
    hit.found = true;
    hit.point = t * dir;
    hit.outward = normalized(hit.point - centre);
    return hit;
}

// 0.15 + 0.49 N.L, times the texel, plus 0.4 (V.R)^16, with the light along +z of eye space.
Rgb shade(Vec3 point, Vec3 normal, Rgb texel = {1, 1, 1}) {
    const Vec3 light{0.0f, 0.0f, 1.0f};
    const Vec3 view = normalized(-1.0f * point);
    const float nDotL = dot(normal, light);
    const Vec3 reflected = (2.0f * nDotL) * normal - light;
    const float diffuse = 0.15f + 0.49f * std::max(nDotL, 0.0f);
    const float specular = 0.4f * std::pow(std::max(dot(view, reflected), 0.0f), 16.0f);
    return {diffuse * texel.r + specular, diffuse * texel.g + specular,
            diffuse * texel.b + specular};
}

// Turns an eye-space direction back into the sphere's own frame (the model turns Y, then X).
Vec3 toSphereFrame(Vec3 d, float angleXDeg, float angleYDeg) {
    const float ax = -angleXDeg * pi / 180.0f;
    const float ay = -angleYDeg * pi / 180.0f;
    const Vec3 r{d.x, std::cos(ax) * d.y - std::sin(ax) * d.z,
                 std::sin(ax) * d.y + std::cos(ax) * d.z};
    return {std::cos(ay) * r.x + std::sin(ay) * r.z, r.y, -std::sin(ay) * r.x + std::cos(ay) * r.z};
}

// The mesh's texture coordinates: s runs once round the Y axis from +X towards -Z, t from the
// north pole (0) to the south pole (1).
void texCoordOf(Vec3 local, float& s, float& t) {
    float longitude = std::atan2(-local.z, local.x);
    if (longitude < 0.0f) {
        longitude += 2.0f * pi;
    }
    s = longitude / (2.0f * pi);
    t = (pi / 2.0f - std::asin(local.y)) / pi;
}

// The ramp texture below, sampled at (s, t).
Rgb rampTexel(float s, float t) {
    return {s, t, 128.0f / 255.0f};
}

class Frame {
public:
    Frame() : rgba(frameWidth * frameHeight * 4) {
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, frameWidth, frameHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }
    Rgb at(int x, int yFromTop) const {
        const unsigned char* p = &rgba[((frameHeight - 1 - yFromTop) * frameWidth + x) * 4];
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
    }
    bool isBlack(int x, int yFromTop) const {
        const Rgb c = at(x, yFromTop);
        return c.r == 0.0f && c.g == 0.0f && c.b == 0.0f;
    }
    // First and last lit pixel of a row between two columns.
    std::pair<int, int> litSpan(int yFromTop, int from, int to) const {
        int first = -1;
        int last = -1;
        for (int x = from; x < to; ++x) {
            if (isBlack(x, yFromTop)) {
                continue;
            }
            if (first < 0) {
                first = x;
            }
            last = x;
        }
        return {first, last};
    }
    // Grey level of a pixel, 0-255.
    int level(int x, int yFromTop) const { return static_cast<int>(at(x, yFromTop).r * 255.0f); }

private:
    std::vector<unsigned char> rgba;
};

float clamp01(float v) {
    return std::min(std::max(v, 0.0f), 1.0f);
}

void expectColourNear(const Rgb& actual, const Rgb& expected, float levels) {
    const float tolerance = levels / 255.0f;
    EXPECT_NEAR(actual.r, clamp01(expected.r), tolerance);
    EXPECT_NEAR(actual.g, clamp01(expected.g), tolerance);
    EXPECT_NEAR(actual.b, clamp01(expected.b), tolerance);
}

// Pixel of a point in eye space, counted from the top-left.
void projectToPixel(Vec3 p, int& x, int& yFromTop) {
    const float tangent = std::tan(40.0f * pi / 180.0f * 0.5f);
    const float aspect = static_cast<float>(frameWidth) / frameHeight;
    const float ndcX = p.x / -p.z / (tangent * aspect);
    const float ndcY = p.y / -p.z / tangent;
    x = static_cast<int>((ndcX + 1.0f) * 0.5f * frameWidth);
    yFromTop = static_cast<int>((1.0f - ndcY) * 0.5f * frameHeight);
}

struct Offset {
    int dx, dy;
};

}  // namespace

class ScenePixelTest : public AppGlTest {
protected:
    void SetUp() override {
        AppGlTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        setUpScene();
        // Red follows s and green follows t, so a pixel tells where on the picture it is.
        const int width = 64;
        const int height = 32;
        std::vector<unsigned char> pixels;
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                pixels.push_back(128);
                pixels.push_back(static_cast<unsigned char>(255.0f * (row + 0.5f) / height));
                pixels.push_back(static_cast<unsigned char>(255.0f * (column + 0.5f) / width));
            }
        }
        texturePath = tempPath("ramp.bmp");
        writeBmp(texturePath, width, height, 24, pixels);
        app.earthTexture = createTexture(texturePath);
        ASSERT_NE(app.earthTexture, 0u);
    }
    void TearDown() override {
        std::remove(texturePath.c_str());
        AppGlTest::TearDown();
    }

    void centreOf(float sphereX, int& x, int& yFromTop) const {
        projectToPixel({sphereX, 0.0f, -app.viewDistance}, x, yFromTop);
    }

    std::string texturePath;
};

TEST_F(ScenePixelTest, MiddleSphereFollowsTheLightingFormula) {
    drawScene();
    const Frame frame;
    int cx = 0;
    int cy = 0;
    centreOf(0.0f, cx, cy);

    const Offset offsets[] = {{0, 0},    {40, 0},     {0, -60},  {-90, 30},
                              {100, 90}, {-120, -90}, {150, 20}, {0, 160}};
    for (const Offset& o : offsets) {
        SCOPED_TRACE("offset " + std::to_string(o.dx) + "," + std::to_string(o.dy));
        const SphereHit hit = hitSphere(cx + o.dx, cy + o.dy, 0.0f, 4.0f, false);
        ASSERT_TRUE(hit.found);
        expectColourNear(frame.at(cx + o.dx, cy + o.dy), shade(hit.point, hit.outward), 4.0f);
    }
    // 1.04 at the centre saturates; the rim falls towards the ambient 0.15.
    EXPECT_GE(frame.level(cx, cy), 254);
    EXPECT_LT(frame.level(cx, cy + 160), 150);
}

TEST_F(ScenePixelTest, BackgroundIsBlackAroundAndBetweenTheSpheres) {
    drawScene();
    const Frame frame;
    const Offset pixels[] = {{0, 0},     {1499, 0}, {0, 499},   {1499, 499}, {536, 250},
                             {964, 250}, {750, 20}, {750, 480}, {20, 250},   {1480, 250}};
    for (const Offset& p : pixels) {
        EXPECT_TRUE(frame.isBlack(p.dx, p.dy)) << p.dx << "," << p.dy;
    }
}

TEST_F(ScenePixelTest, FlatSphereShowsFacetsWhereTheSmoothOneShadesEvenly) {
    drawScene();
    const Frame frame;
    // A row through the middle of a band of facets (latitude 5 degrees), inside 0.7 radius.
    const float latitude = 5.0f * pi / 180.0f;
    struct Scan {
        const char* label;
        float sphereX;
        int steps = 0;
        int jumps = 0;
    } scans[] = {{"flat", -2.5f}, {"smooth", 0.0f}};
    for (Scan& scan : scans) {
        int cx = 0;
        int cy = 0;
        centreOf(scan.sphereX, cx, cy);
        int rowX = 0;
        int y = 0;
        projectToPixel({scan.sphereX, std::sin(latitude), -4.0f + std::cos(latitude)}, rowX, y);
        for (int x = cx - 120; x < cx + 120; ++x) {
            const int step = std::abs(frame.level(x + 1, y) - frame.level(x, y));
            if (step > 1) {
                ++scan.steps;
            }
            if (step >= 5) {
                ++scan.jumps;
            }
        }
    }
    // Inside a facet the colour holds still; between facets it jumps.
    EXPECT_LT(scans[0].steps, 40) << "flat";
    EXPECT_GE(scans[0].jumps, 6) << "flat";
    EXPECT_EQ(scans[1].jumps, 0) << "smooth";
}

struct TurnCase {
    const char* label;
    float spinAngleY;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const TurnCase& c, std::ostream* os) {
    *os << c.label;
}

class TexturedSpherePixelTest : public ScenePixelTest,
                                public ::testing::WithParamInterface<TurnCase> {};

TEST_P(TexturedSpherePixelTest, PixelsAreTexelTimesDiffusePlusSpecular) {
    app.spinAngleY = GetParam().spinAngleY;
    drawScene();
    const Frame frame;
    int cx = 0;
    int cy = 0;
    centreOf(2.5f, cx, cy);
    const Offset offsets[] = {{0, 0}, {50, 0}, {-70, 20}, {20, -90}, {-40, 100}};
    for (const Offset& o : offsets) {
        SCOPED_TRACE("offset " + std::to_string(o.dx) + "," + std::to_string(o.dy));
        const SphereHit hit = hitSphere(cx + o.dx, cy + o.dy, 2.5f, 4.0f, false);
        ASSERT_TRUE(hit.found);
        float s = 0.0f;
        float t = 0.0f;
        texCoordOf(toSphereFrame(hit.outward, app.spinAngleX, app.spinAngleY), s, t);
        expectColourNear(frame.at(cx + o.dx, cy + o.dy),
                         shade(hit.point, hit.outward, rampTexel(s, t)), 5.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Turns, TexturedSpherePixelTest,
                         ::testing::Values(TurnCase{"Front", 0.0f}, TurnCase{"QuarterTurn", 90.0f},
                                           TurnCase{"BackwardsQuarter", -90.0f}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(ScenePixelTest, SpinTurnsEachSphereAboutItsOwnCentre) {
    drawScene();
    const Frame front;
    app.spinAngleY = 90.0f;
    drawScene();
    const Frame turned;

    int rx = 0;
    int ry = 0;
    centreOf(2.5f, rx, ry);
    // Under the right sphere's centre the picture moved by a quarter (s 0.75 -> 0.5).
    EXPECT_GT(front.at(rx, ry).r - turned.at(rx, ry).r, 30.0f / 255.0f);

    for (const float sphereX : {-2.5f, 0.0f, 2.5f}) {
        SCOPED_TRACE("sphere at x = " + std::to_string(sphereX));
        int cx = 0;
        int cy = 0;
        centreOf(sphereX, cx, cy);
        for (const int dy : {0, -100, 120}) {
            const auto before = front.litSpan(cy + dy, cx - 250, cx + 250);
            const auto after = turned.litSpan(cy + dy, cx - 250, cx + 250);
            EXPECT_NEAR(before.first, after.first, 1);
            EXPECT_NEAR(before.second, after.second, 1);
        }
        const auto column = [&](const Frame& f) {
            int top = -1;
            for (int y = 0; y < frameHeight && top < 0; ++y) {
                if (!f.isBlack(cx, y)) {
                    top = y;
                }
            }
            return top;
        };
        EXPECT_NEAR(column(front), column(turned), 1);
    }
}

TEST_F(ScenePixelTest, InsideOutShowsOnlyTheInnerFacesOfTheFarHalves) {
    turnSpheresInsideOut();
    createSphereBuffers();
    drawScene();
    const Frame frame;

    int cx = 0;
    int cy = 0;
    centreOf(0.0f, cx, cy);
    const Offset offsets[] = {{0, 0}, {60, -40}, {-110, 50}, {30, 130}};
    for (const Offset& o : offsets) {
        SCOPED_TRACE("offset " + std::to_string(o.dx) + "," + std::to_string(o.dy));
        const SphereHit hit = hitSphere(cx + o.dx, cy + o.dy, 0.0f, 4.0f, true);
        ASSERT_TRUE(hit.found);
        expectColourNear(frame.at(cx + o.dx, cy + o.dy), shade(hit.point, -1.0f * hit.outward),
                         4.0f);

        // The depth is that of the far surface, not of the culled near one.
        const float depthNdc =
            (app.projectionMatrix.m[10] * hit.point.z + app.projectionMatrix.m[14]) / -hit.point.z;
        float depth = 0.0f;
        glReadPixels(cx + o.dx, frameHeight - 1 - (cy + o.dy), 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT,
                     &depth);
        // The near surface would lie about 0.013 closer; the mesh's flat faces account for 1e-4.
        EXPECT_NEAR(depth, 0.5f * depthNdc + 0.5f, 5e-4f);
    }

    // The textured sphere shows the back of the picture, seen from inside.
    int rx = 0;
    int ry = 0;
    centreOf(2.5f, rx, ry);
    const SphereHit hit = hitSphere(rx, ry, 2.5f, 4.0f, true);
    float s = 0.0f;
    float t = 0.0f;
    texCoordOf(hit.outward, s, t);
    expectColourNear(frame.at(rx, ry), shade(hit.point, -1.0f * hit.outward, rampTexel(s, t)),
                     5.0f);
}

TEST_F(ScenePixelTest, SpheresBehindTheEyeDrawNothing) {
    app.viewDistance = -1.5f;
    drawScene();
    const Frame frame;
    int lit = 0;
    for (int y = 0; y < frameHeight; ++y) {
        for (int x = 0; x < frameWidth; ++x) {
            if (!frame.isBlack(x, y)) {
                ++lit;
            }
        }
    }
    EXPECT_EQ(lit, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
