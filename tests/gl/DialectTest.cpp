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

const char* const vertexSource = R"(layout(location = 0) in vec3 position;
void main()
{
    gl_Position = vec4(position, 1.0);
    gl_PointSize = 1.0;
}
)";

const char* const fragmentSource = R"(out vec4 fragColor;
void main()
{
    fragColor = vec4(1.0);
}
)";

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

class DialectTest : public ::testing::TestWithParam<ModeCase> {
protected:
    static void SetUpTestSuite() { context = new GlTestContext(size, size); }
    static void TearDownTestSuite() {
        delete context;
        context = nullptr;
    }

    void SetUp() override {
        REQUIRE_GL_CONTEXT(*context);
        program = buildShaderProgram(vertexSource, fragmentSource);
        ASSERT_TRUE(program.linked);
        glUseProgram(program.program);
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
        glDeleteProgram(program.program);
    }

    void upload(const void* vertices, std::size_t vertexBytes, GLsizei stride) {
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexBytes), vertices,
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    }

    static GlTestContext* context;
    ShaderProgram program;
    GLuint vao = 0;
    GLuint vbo = 0;
    GLuint ibo = 0;
};

GlTestContext* DialectTest::context = nullptr;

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
    drawTriangleElementsAs(c.mode, count, sphere.getIndexData());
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
    drawTriangleStripAs(c.mode, 5);
    const std::vector<unsigned char> web = readPixels();

    EXPECT_GE(litPixels(desktop), 5u);
    EXPECT_EQ(differingPixels(desktop, web), 0u) << litPixels(desktop) << " lit";
    // The strip's vertex array had no index buffer and has none after.
    GLint bound = -1;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, DialectTest, ::testing::ValuesIn(modeCases),
                         [](const auto& info) { return std::string(info.param.label); });
