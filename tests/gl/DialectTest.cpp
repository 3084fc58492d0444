#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include <spheres/geometry/Sphere.h>
#include <spheres/gl/Dialect.h>
#include <spheres/gl/Shader.h>

#include "GlTestContext.h"

using namespace spheres;

// What the web build draws in place of glPolygonMode, against the real polygon mode on the same
// rasterizer: the same pixels, for indexed triangles and for a strip.

namespace {

constexpr int size = 300;

const char* const vertexSource = R"(#version 330
layout(location = 0) in vec3 position;
void main()
{
    gl_Position = vec4(position, 1.0);
    gl_PointSize = 1.0;
}
)";

const char* const fragmentSource = R"(#version 330
out vec4 fragColor;
void main()
{
    // Half transparent: under blending a pixel covered twice differs from one covered once.
    fragColor = vec4(1.0, 1.0, 1.0, 0.5);
}
)";

// The two stages above linked; 0 when they did not build.
GLuint buildProgram() {
    const GLuint vertexShader = glCreateShader(GL_VERTEX_SHADER);
    const GLuint fragmentShader = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(vertexShader, 1, &vertexSource, nullptr);
    glShaderSource(fragmentShader, 1, &fragmentSource, nullptr);
    glCompileShader(vertexShader);
    glCompileShader(fragmentShader);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
    if (programLinked(program)) {
        return program;
    }
    glDeleteProgram(program);
    return 0;
}

struct ModeCase {
    const char* label;
    PolygonMode mode;
    GLenum glMode;
};

void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.label;
}

const ModeCase modeCases[] = {
    {"Fill", PolygonMode::fill, GL_FILL},
    {"Line", PolygonMode::line, GL_LINE},
    {"Point", PolygonMode::point, GL_POINT},
};

std::vector<unsigned char> readPixels() {
    std::vector<unsigned char> pixels(size * size * 4);
    glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

std::size_t differingPixels(const std::vector<unsigned char>& a,
                            const std::vector<unsigned char>& b) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.size(); i += 4) {
        count += a[i] != b[i] ? 1 : 0;
    }
    return count;
}

std::size_t litPixels(const std::vector<unsigned char>& pixels) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        count += pixels[i] != 0 ? 1 : 0;
    }
    return count;
}

}  // namespace

class DialectFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { context = new GlTestContext(size, size); }
    static void TearDownTestSuite() {
        delete context;
        context = nullptr;
    }

    void SetUp() override {
        REQUIRE_GL_CONTEXT(*context);
        program = buildProgram();
        ASSERT_NE(program, 0u);
        glUseProgram(program);
        // Wireframe and points are drawn without depth test and culling.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glViewport(0, 0, size, size);
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glGenBuffers(1, &vbo);
        glGenBuffers(1, &ibo);
    }

    void TearDown() override {
        if (!context->ok()) {
            return;
        }
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glBindVertexArray(0);
        glDeleteBuffers(1, &vbo);
        glDeleteBuffers(1, &ibo);
        glDeleteVertexArrays(1, &vao);
        glUseProgram(0);
        glDeleteProgram(program);
        releaseEdgeScratch(scratch);
    }

    void upload(const void* vertices, std::size_t vertexBytes, GLsizei stride) {
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexBytes), vertices,
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    }

    static GlTestContext* context;
    GLuint program = 0;
    EdgeScratch scratch;
    GLuint vao = 0;
    GLuint vbo = 0;
    GLuint ibo = 0;
};

GlTestContext* DialectFixture::context = nullptr;

class DialectTest : public DialectFixture, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(DialectTest, TrianglesDrawnAsTheModeMatchThePolygonMode) {
    const ModeCase& c = GetParam();
    // Turned a little so that no edge lies on a pixel row, and not quite filling the view.
    const Sphere sphere(0.9f, 36, 18, true, 2);
    upload(sphere.getRecordData(), sphere.getRecordBytes(), sphere.getRecordStride());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sphere.getIndexBytes(), sphere.getIndexData(),
                 GL_STATIC_DRAW);
    const auto count = static_cast<GLsizei>(sphere.getIndexCount());

    glClear(GL_COLOR_BUFFER_BIT);
    glPolygonMode(GL_FRONT_AND_BACK, c.glMode);
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
    const std::vector<unsigned char> desktop = readPixels();

    glClear(GL_COLOR_BUFFER_BIT);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    drawTriangleElementsAs(c.mode, count, sphere.getIndexData(), scratch);
    const std::vector<unsigned char> web = readPixels();

    EXPECT_GT(litPixels(desktop), 200u);
    EXPECT_EQ(differingPixels(desktop, web), 0u) << litPixels(desktop) << " lit";
    // The vertex array keeps its own index buffer for the next filled draw.
    GLint bound = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), ibo);
}

TEST_P(DialectTest, AStripDrawnAsTheModeMatchesThePolygonMode) {
    const ModeCase& c = GetParam();
    // Four corners as the text renderer sends a glyph: top-left, bottom-left, top-right,
    // bottom-right; a fifth makes a third triangle.
    const float corners[] = {-0.8f, 0.7f, 0,     -0.7f, -0.6f, 0,    0.1f, 0.8f,
                             0,     0.2f, -0.7f, 0,     0.75f, 0.3f, 0};
    upload(corners, sizeof(corners), 3 * sizeof(float));

    glClear(GL_COLOR_BUFFER_BIT);
    glPolygonMode(GL_FRONT_AND_BACK, c.glMode);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 5);
    const std::vector<unsigned char> desktop = readPixels();

    glClear(GL_COLOR_BUFFER_BIT);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    drawTriangleStripAs(c.mode, 5, scratch);
    const std::vector<unsigned char> web = readPixels();

    EXPECT_GE(litPixels(desktop), 5u);
    EXPECT_EQ(differingPixels(desktop, web), 0u) << litPixels(desktop) << " lit";
    // The strip's vertex array had no index buffer and has none after.
    GLint bound = -1;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
}

TEST_P(DialectTest, ANegativeCountDrawsNothingAndIsAnError) {
    const ModeCase& c = GetParam();
    const GLuint corners[] = {0, 1, 2};
    glClear(GL_COLOR_BUFFER_BIT);
    while (glGetError() != GL_NO_ERROR) {
    }

    drawTriangleElementsAs(c.mode, -1, corners, scratch);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_VALUE));
    drawTriangleStripAs(c.mode, -1, scratch);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_VALUE));
    EXPECT_EQ(scratch.buffer, 0u);
    EXPECT_EQ(litPixels(readPixels()), 0u);
}

TEST_P(DialectTest, QuadsDrawnInOneBatchMatchOneStripEach) {
    const ModeCase& c = GetParam();
    // Three glyph quads as the text renderer sends them (top-left, bottom-left, top-right,
    // bottom-right; x, y, z, s, t), slanted so that their edges cross pixels at all angles; the
    // last two overlap, which blending shows.
    const GLfloat quads[3][quadFloats] = {
        {-0.9f, 0.8f, 0, 0, 0, -0.85f, 0.1f, 0, 0, 1, -0.3f, 0.75f, 0, 1, 0, -0.2f, 0.05f, 0, 1, 1},
        {0.0f, 0.3f, 0, 0, 0, 0.05f, -0.6f, 0, 0, 1, 0.6f, 0.35f, 0, 1, 0, 0.55f, -0.5f, 0, 1, 1},
        {0.3f, 0.0f, 0, 0, 0, 0.25f, -0.9f, 0, 0, 1, 0.9f, 0.1f, 0, 1, 0, 0.85f, -0.8f, 0, 1, 1},
    };
    upload(quads[0], sizeof(quads[0]), 5 * sizeof(GLfloat));
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // Against one strip per quad as the web build would draw them unbatched (under blending a
    // polygon mode's shared edges and corners differ from lines and points drawn once each).
    glClear(GL_COLOR_BUFFER_BIT);
    for (const auto& quad : quads) {
        glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_DYNAMIC_DRAW);
        drawTriangleStripAs(c.mode, 4, scratch);
    }
    const std::vector<unsigned char> single = readPixels();

    QuadBatch batch;
    // Twice: the second draw reuses the index lists the first one made.
    for (int round = 0; round < 2; ++round) {
        glClear(GL_COLOR_BUFFER_BIT);
        for (const auto& quad : quads) {
            batch.add(quad);
        }
        batch.draw(c.mode, vbo);
        EXPECT_TRUE(batch.empty());
    }
    const std::vector<unsigned char> web = readPixels();
    glDisable(GL_BLEND);
    batch.release();

    EXPECT_GE(litPixels(single), 12u);
    EXPECT_EQ(differingPixels(single, web), 0u) << litPixels(single) << " lit";
}

// The edges the web build makes once per upload: those of the triangles last uploaded, so a
// mesh rebuilt with other counts and uploaded again draws its own edges, not the old ones.
TEST_F(DialectFixture, EdgesBuiltAtUploadFollowTheTriangles) {
    const Sphere spheres[] = {{0.9f, 36, 18, false, 2}, {0.8f, 12, 7, false, 1}};
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    TriangleEdges edges;
    for (const Sphere& sphere : spheres) {
        upload(sphere.getRecordData(), sphere.getRecordBytes(), sphere.getRecordStride());
        uploadTriangleIndices(sphere.getIndexBytes(), sphere.getIndexData(), scratch);
        edges.build(ibo, sphere.getIndexData(), sphere.getIndexCount());
        const auto count = static_cast<GLsizei>(sphere.getIndexCount());

        glClear(GL_COLOR_BUFFER_BIT);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
        const std::vector<unsigned char> desktop = readPixels();

        glClear(GL_COLOR_BUFFER_BIT);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        edges.draw();
        const std::vector<unsigned char> web = readPixels();

        EXPECT_GT(litPixels(desktop), 200u);
        EXPECT_EQ(differingPixels(desktop, web), 0u) << sphere.getSectorCount() << " sectors";
        GLint bound = 0;
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), ibo);
    }
    edges.release();
}

INSTANTIATE_TEST_SUITE_P(Modes, DialectTest, ::testing::ValuesIn(modeCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Buffer names are per context: the line mode of a second context must not write into the
// name that the first context's scratch buffer has, which there is the caller's own buffer.
TEST(DialectScratchTest, ASecondContextKeepsItsCallersBuffer) {
    GlTestContext first(size, size);
    REQUIRE_GL_CONTEXT(first);
    const GLuint triangle[] = {0, 1, 2};
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    EdgeScratch firstScratch;
    drawTriangleElementsAs(PolygonMode::line, 3, triangle, firstScratch);
    ASSERT_NE(firstScratch.buffer, 0u);

    GLFWwindow* second = glfwCreateWindow(size, size, "second", nullptr, nullptr);
    ASSERT_NE(second, nullptr);
    glfwMakeContextCurrent(second);
    // Names come in order in a new context: make the caller's buffer the one of that name.
    std::vector<GLuint> names;
    do {
        names.push_back(0);
        glGenBuffers(1, &names.back());
    } while (names.back() < firstScratch.buffer && names.size() < 1000);
    const GLuint callers = names.back();
    ASSERT_EQ(callers, firstScratch.buffer);
    const GLuint kept[] = {7, 7, 7, 7};
    glBindBuffer(GL_ARRAY_BUFFER, callers);
    glBufferData(GL_ARRAY_BUFFER, sizeof(kept), kept, GL_STATIC_DRAW);
    GLuint secondVao = 0;
    glGenVertexArrays(1, &secondVao);
    glBindVertexArray(secondVao);

    EdgeScratch secondScratch;
    drawTriangleElementsAs(PolygonMode::line, 3, triangle, secondScratch);
    drawTriangleStripAs(PolygonMode::line, 3, secondScratch);

    GLuint read[4] = {};
    GLint bytes = 0;
    glBindBuffer(GL_ARRAY_BUFFER, callers);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(read), read);
    EXPECT_EQ(bytes, static_cast<GLint>(sizeof(kept)));
    EXPECT_EQ(std::vector<GLuint>(read, read + 4), std::vector<GLuint>(kept, kept + 4));
    EXPECT_NE(secondScratch.buffer, 0u);

    releaseEdgeScratch(secondScratch);
    glfwDestroyWindow(second);
    glfwMakeContextCurrent(first.get());
    releaseEdgeScratch(firstScratch);
    EXPECT_EQ(firstScratch.buffer, 0u);
    glDeleteVertexArrays(1, &vao);
}
