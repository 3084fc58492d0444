#include <spheres/text/FontRenderer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <spheres/font/EmbeddedFont.h>
#include <spheres/math/Mat4.h>
#include "GlTestContext.h"

using namespace spheres;

namespace {

class FontRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_GL_CONTEXT(context);
        ASSERT_TRUE(font.initialize());
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // The four vertices (x, y, z, s, t) of the quad drawn last, as the buffer holds them.
    std::array<float, 20> readQuad() {
        std::array<float, 20> quad{};
        glBindBuffer(GL_ARRAY_BUFFER, font.getQuadVbo());
        glGetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(quad), quad.data());
        return quad;
    }

    // The matrix the last drawString handed to the shader.
    Mat4 readShaderMatrix() {
        Mat4 matrix;
        GLuint program = font.getFontProgram();
        glGetUniformfv(program, glGetUniformLocation(program, "matrixModelViewProjection"),
                       matrix.m);
        return matrix;
    }

    GlTestContext context;
    FontRenderer font;
};

TEST_F(FontRendererTest, DrawStringReturnsTheWidthMeasureStringGives) {
    struct Case {
        const char* text;
        int width;
    };
    const Case cases[] = {
        {"0.0 FPS", 70},      {"", 0}, {"Index Count: 3672", 170},
        {"\xA0\xC5\xFF", 30},  // the upper half of the code page has glyphs too
        {"A\nB", 20},          // a newline is a missing character: no advance
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(font.measureString(c.text), c.width);
        EXPECT_EQ(font.drawString(0, 0, c.text), c.width);
    }
    EXPECT_EQ(font.measureString(nullptr), 0);
    EXPECT_EQ(font.drawString(0, 0, nullptr), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Without a font of its own the renderer's metrics are the compiled-in descriptor's.
TEST_F(FontRendererTest, InitializeTakesTheEmbeddedFontsMetrics) {
    FontTables embedded;
    embedded.readDescriptor(embeddedFontDescriptor);
    EXPECT_EQ(font.getLineHeight(), embedded.lineHeight);
    EXPECT_EQ(font.getBase(), embedded.base);
}

TEST_F(FontRendererTest, DrawStringLeavesBlendingOnAndNothingBoundButTheQuadBuffer) {
    // Bindings a caller might leave behind, to see that drawString clears them.
    GLuint otherTexture = 0;
    glGenTextures(1, &otherTexture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, otherTexture);
    glActiveTexture(GL_TEXTURE1);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    font.drawString(5, 5, "0.0 FPS");

    GLint value = -1;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
    EXPECT_EQ(value, GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(value, 0);
    glGetIntegerv(GL_CURRENT_PROGRAM, &value);
    EXPECT_EQ(value, 0);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &value);
    EXPECT_EQ(value, 0);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &value);
    EXPECT_EQ(static_cast<GLuint>(value), font.getQuadVbo());
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    const std::array<GLenum, 4> blendQueries = {GL_BLEND_SRC_RGB, GL_BLEND_SRC_ALPHA,
                                                GL_BLEND_DST_RGB, GL_BLEND_DST_ALPHA};
    const std::array<GLint, 4> blendFactors = {GL_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                                               GL_ONE_MINUS_SRC_ALPHA};
    for (std::size_t i = 0; i < blendQueries.size(); ++i) {
        glGetIntegerv(blendQueries[i], &value);
        EXPECT_EQ(value, blendFactors[i]) << "blend query " << i;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDeleteTextures(1, &otherTexture);
}

// The state a draw leaves, with the font program's uniforms; the array buffer binding is left
// out, as only a string with glyphs uploads a quad.
struct DrawState {
    bool blend = false;
    std::array<GLint, 4> blendFactors{};
    GLint program = -1, activeTexture = -1, texture = -1, vertexArray = -1;
    std::array<float, 16> matrix{};
    std::array<float, 4> colour{};
    GLint map0 = -1;
};

DrawState readDrawState(GLuint fontProgram) {
    DrawState state;
    state.blend = glIsEnabled(GL_BLEND);
    const GLenum blendQueries[4] = {GL_BLEND_SRC_RGB, GL_BLEND_SRC_ALPHA, GL_BLEND_DST_RGB,
                                    GL_BLEND_DST_ALPHA};
    for (std::size_t i = 0; i < 4; ++i) {
        glGetIntegerv(blendQueries[i], &state.blendFactors[i]);
    }
    glGetIntegerv(GL_CURRENT_PROGRAM, &state.program);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &state.activeTexture);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &state.texture);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &state.vertexArray);
    glGetUniformfv(fontProgram, glGetUniformLocation(fontProgram, "matrixModelViewProjection"),
                   state.matrix.data());
    glGetUniformfv(fontProgram, glGetUniformLocation(fontProgram, "materialDiffuse"),
                   state.colour.data());
    glGetUniformiv(fontProgram, glGetUniformLocation(fontProgram, "map0"), &state.map0);
    return state;
}

// What a caller may have set before a draw: no blending, other factors, unit 1, and the font's
// uniforms holding another draw's values.
void disturbDrawState(FontRenderer& font) {
    font.setTextColor(0.1f, 0.2f, 0.3f, 0.4f);
    font.setViewProjection(Mat4().scale(3, 3, 3));
    font.drawString(7, 8, "x");
    glUseProgram(font.getFontProgram());
    glUniform1i(glGetUniformLocation(font.getFontProgram(), "map0"), 3);
    glUseProgram(0);
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glActiveTexture(GL_TEXTURE1);
}

// Every part of the state but the matrix uniform, which a batch sets to the view-projection.
void expectSameStateButMatrix(const DrawState& actual, const DrawState& expected) {
    EXPECT_EQ(actual.blend, expected.blend);
    EXPECT_EQ(actual.blendFactors, expected.blendFactors);
    EXPECT_EQ(actual.program, expected.program);
    EXPECT_EQ(actual.activeTexture, expected.activeTexture);
    EXPECT_EQ(actual.texture, expected.texture);
    EXPECT_EQ(actual.vertexArray, expected.vertexArray);
    EXPECT_EQ(actual.colour, expected.colour);
    EXPECT_EQ(actual.map0, expected.map0);
}

TEST_F(FontRendererTest, EmptyStringLeavesTheStateOfADrawWithGlyphs) {
    const Mat4 ortho = orthoMatrix(0, 1500, 0, 500, -1, 1);
    struct Draw {
        const char* text;
        DrawState state;
    };
    Draw draws[] = {{"0.0 FPS", {}}, {"", {}}};
    for (Draw& draw : draws) {
        disturbDrawState(font);
        font.setTextColor(1, 1, 0, 1);
        font.setViewProjection(ortho);
        font.drawString(40, 30, draw.text);
        draw.state = readDrawState(font.getFontProgram());
    }
    const DrawState& glyphs = draws[0].state;
    const DrawState& empty = draws[1].state;
    ASSERT_TRUE(glyphs.blend);  // the disturbed state is not what a draw leaves
    expectSameStateButMatrix(empty, glyphs);
    EXPECT_EQ(empty.matrix, glyphs.matrix);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(FontRendererTest, EndBatchLeavesTheStateOfADraw) {
    DrawState states[2];
    for (int batched = 0; batched < 2; ++batched) {
        disturbDrawState(font);
        font.setTextColor(1, 1, 0, 1);
        if (batched == 1) {
            font.beginBatch();
        }
        font.drawString(40, 30, "0.0 FPS");
        if (batched == 1) {
            font.endBatch();
        }
        states[batched] = readDrawState(font.getFontProgram());
    }
    const DrawState& drawn = states[0];
    const DrawState& batch = states[1];
    ASSERT_TRUE(drawn.blend);
    expectSameStateButMatrix(batch, drawn);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(FontRendererTest, InitializeAgainKeepsTheObjectsAndRebuildsTheTables) {
    GLuint vbo = font.getQuadVbo();
    GLuint vao = font.getQuadVao();
    GLuint program = font.getFontProgram();
    ASSERT_NE(vbo, 0u);
    ASSERT_NE(vao, 0u);
    ASSERT_NE(program, 0u);
    font.measureString("\t");  // inserts a zero record for id 9 and a kerning entry
    ASSERT_EQ(font.getTables().glyphs.count(9), 1u);

    ASSERT_TRUE(font.initialize());

    EXPECT_EQ(font.getQuadVbo(), vbo);
    EXPECT_EQ(font.getQuadVao(), vao);
    EXPECT_EQ(font.getFontProgram(), program);
    ASSERT_EQ(font.getPageTextures().size(), 1u);
    EXPECT_TRUE(glIsTexture(font.getPageTextures()[0]));
    EXPECT_EQ(font.getTables().glyphs.size(), 191u);
    EXPECT_EQ(font.getTables().glyphs.count(9), 0u);
    EXPECT_TRUE(font.getTables().kerningPairs.empty());
    EXPECT_EQ(font.drawString(0, 0, "0.0 FPS"), 70);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(FontRendererTest, AtlasTextureHoldsThePageAsWhiteWithCoverageAlpha) {
    ASSERT_EQ(font.getPageTextures().size(), 1u);
    glBindTexture(GL_TEXTURE_2D, font.getPageTextures()[0]);
    GLint width = 0, height = 0, format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(width, embeddedFontAtlasWidth);
    EXPECT_EQ(height, embeddedFontAtlasHeight);
    EXPECT_EQ(format, GL_R8);

    std::vector<unsigned char> texels(embeddedFontAtlasWidth * embeddedFontAtlasHeight);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_TRUE(std::equal(texels.begin(), texels.end(), embeddedFontAtlas));

    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_NEAREST);
    // Sampled, a texel is white with its coverage as alpha.
    GLint swizzle[4] = {};
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    EXPECT_EQ(std::vector<GLint>(swizzle, swizzle + 4),
              (std::vector<GLint>{GL_ONE, GL_ONE, GL_ONE, GL_RED}));
    glBindTexture(GL_TEXTURE_2D, 0);
}

TEST_F(FontRendererTest, MissingCharacterGetsAZeroRecordAndAdvancesNothing) {
    EXPECT_EQ(font.measureString("A\tA"), 20);
    const FontTables& tables = font.getTables();
    ASSERT_EQ(tables.glyphs.count(9), 1u);
    const Glyph& tab = tables.glyphs.at(9);
    EXPECT_EQ(tab.width, 0);
    EXPECT_EQ(tab.height, 0);
    EXPECT_EQ(tab.xadvance, 0);
    EXPECT_EQ(tab.texRight, 0.0f);
    // Every pair looked up is entered with amount 0, the first against character 0.
    for (KerningKey pair : {KerningKey(0, 65), KerningKey(65, 9), KerningKey(9, 65)}) {
        ASSERT_EQ(tables.kerningPairs.count(pair), 1u) << pair.first << "," << pair.second;
        EXPECT_EQ(tables.kerningPairs.at(pair), 0);
    }

    // Drawn alone, its quad has no area.
    EXPECT_EQ(font.drawString(0, 0, "\t"), 0);
    std::array<float, 20> quad = readQuad();
    for (int vertex = 0; vertex < 4; ++vertex) {
        EXPECT_EQ(quad[vertex * 5], 0.0f);
        EXPECT_EQ(quad[vertex * 5 + 1], 15.0f);  // top and bottom both at the base
    }
}

// The quad of a glyph, in window units, follows from its record: the pen origin plus the
// offsets, the top of the line `base` above the baseline, y up; the texture rectangle is the
// atlas rectangle, with texture y growing downwards.
TEST_F(FontRendererTest, GlyphQuadSitsOnTheBaselineWithItsAtlasRectangle) {
    struct Case {
        const char* text;
        float x, y;
    };
    const Case cases[] = {{"A", 100, 200}, {"y", 0, 0}, {"\xC5", 50, 60}, {" ", 0, 0}};
    const FontTables& tables = font.getTables();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Glyph glyph = tables.glyphs.at(static_cast<unsigned char>(c.text[0]));
        float left = c.x + glyph.xoffset;
        float right = left + glyph.width;
        float top = c.y + tables.base - glyph.yoffset;
        float bottom = top - glyph.height;
        float texLeft = glyph.x / 256.0f;
        float texRight = (glyph.x + glyph.width) / 256.0f;
        float texTop = glyph.y / 80.0f;
        float texBottom = (glyph.y + glyph.height) / 80.0f;

        font.drawString(c.x, c.y, c.text);
        std::array<float, 20> quad = readQuad();
        Mat4 matrix = readShaderMatrix();
        // Vertex order of the strip: left-top, left-bottom, right-top, right-bottom.
        const float corners[4][4] = {{left, top, texLeft, texTop},
                                     {left, bottom, texLeft, texBottom},
                                     {right, top, texRight, texTop},
                                     {right, bottom, texRight, texBottom}};
        for (int vertex = 0; vertex < 4; ++vertex) {
            const float* v = &quad[vertex * 5];
            float windowX = matrix.m[0] * v[0] + matrix.m[4] * v[1] + matrix.m[12];
            float windowY = matrix.m[1] * v[0] + matrix.m[5] * v[1] + matrix.m[13];
            EXPECT_EQ(windowX, corners[vertex][0]) << "vertex " << vertex;
            EXPECT_EQ(windowY, corners[vertex][1]) << "vertex " << vertex;
            EXPECT_EQ(v[2], 0.0f);
            EXPECT_FLOAT_EQ(v[3], corners[vertex][2]) << "vertex " << vertex;
            EXPECT_FLOAT_EQ(v[4], corners[vertex][3]) << "vertex " << vertex;
        }
    }
}

// The embedded font has no kerning, so the test reads a few pairs into the renderer's tables
// on top of it, as initialize would read them from a font that had them.
TEST_F(FontRendererTest, KerningMovesThePenOfDrawAndMeasureAlike) {
    FontTables& tables = const_cast<FontTables&>(font.getTables());
    tables.readDescriptor(
        "kerning first=0 second=65 amount=4\n"  // before a line's first A
        "kerning first=65 second=86 amount=-2\n"
        "kerning first=86 second=65 amount=3\n");
    // A and V advance 10 and sit 1 right of the pen; (86, 86) has no pair.
    struct Case {
        const char* text;
        int width;
        float lastLeft;  // left edge of the last glyph's quad
    };
    const Case cases[] = {
        {"A", 14, 5}, {"AV", 22, 13}, {"AVA", 35, 26}, {"VV", 20, 11}, {"VA", 23, 14}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(font.measureString(c.text), c.width);
        EXPECT_EQ(font.drawString(0, 0, c.text), c.width);
        EXPECT_EQ(readQuad()[0], c.lastLeft);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(FontRendererTest, OriginIsSnappedByAddingAHalfAndTruncating) {
    struct Case {
        float given;
        float snapped;
    };
    const Case cases[] = {{10.4f, 10}, {10.5f, 11}, {-0.7f, 0}, {-1.5f, -1}, {0.49f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        font.drawString(c.given, c.given, "A");
        Mat4 matrix = readShaderMatrix();
        EXPECT_EQ(matrix.m[12], c.snapped);
        EXPECT_EQ(matrix.m[13], c.snapped);
    }
}

TEST_F(FontRendererTest, ViewProjectionPremultipliesTheModel) {
    Mat4 ortho = orthoMatrix(0, 1500, 0, 500, -1, 1);
    font.setViewProjection(ortho);
    font.drawString(100, 200, "A");
    Mat4 expected = ortho * Mat4().translate(100, 200, 0);
    Mat4 actual = readShaderMatrix();
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(actual.m[i], expected.m[i]) << "element " << i;
    }
}

TEST(FontRendererBeforeInitialize, DrawsNothingAndMakesNoGlCall) {
    GlTestContext context;
    REQUIRE_GL_CONTEXT(context);
    FontRenderer font;
    glUseProgram(0);
    EXPECT_EQ(font.drawString(0, 0, "0.0 FPS"), 0);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

int glfwErrorCount = 0;
void countGlfwError(int, const char*) {
    ++glfwErrorCount;
}

TEST(FontRendererLifetime, ReleaseDeletesItsObjectsAndInitializeMayRunAgain) {
    GlTestContext context;
    REQUIRE_GL_CONTEXT(context);
    FontRenderer font;
    font.initialize();
    GLuint texture = font.getPageTextures()[0];
    GLuint vbo = font.getQuadVbo();
    GLuint vao = font.getQuadVao();
    GLuint program = font.getFontProgram();

    font.release();
    EXPECT_FALSE(glIsTexture(texture));
    EXPECT_FALSE(glIsBuffer(vbo));
    EXPECT_FALSE(glIsVertexArray(vao));
    EXPECT_FALSE(glIsProgram(program));
    EXPECT_TRUE(font.getPageTextures().empty());
    EXPECT_TRUE(font.getTables().glyphs.empty());
    EXPECT_EQ(font.getQuadVbo(), 0u);
    EXPECT_EQ(font.getQuadVao(), 0u);
    EXPECT_EQ(font.getFontProgram(), 0u);
    EXPECT_EQ(font.drawString(0, 0, "0.0 FPS"), 0);

    font.initialize();
    EXPECT_NE(font.getFontProgram(), 0u);
    EXPECT_EQ(font.drawString(0, 0, "0.0 FPS"), 70);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Without release the objects are left to the context, even while it is still current.
TEST(FontRendererLifetime, DestructorMakesNoGlCall) {
    GlTestContext context;
    REQUIRE_GL_CONTEXT(context);
    auto font = std::make_unique<FontRenderer>();
    font->initialize();
    GLuint texture = font->getPageTextures()[0];
    GLuint program = font->getFontProgram();
    font.reset();
    EXPECT_TRUE(glIsTexture(texture));
    EXPECT_TRUE(glIsProgram(program));
}

// The demo's renderer outlives glfwTerminate: destroying it then must not make GLFW report
// anything through the application's error callback.
TEST(FontRendererLifetime, DestroyedAfterGlfwTerminateMakesNoGlCallAndNoNoise) {
    auto font = std::make_unique<FontRenderer>();
    {
        GlTestContext context;
        REQUIRE_GL_CONTEXT(context);
        font->initialize();
        glfwErrorCount = 0;
        glfwSetErrorCallback(countGlfwError);
    }
    font.reset();
    glfwSetErrorCallback(nullptr);
    EXPECT_EQ(glfwErrorCount, 0);
}

// A renderer never initialised holds no names, so its release needs no context at all (this
// test makes none): a GL call here would abort inside libepoxy.
TEST(FontRendererLifetime, ReleaseOfNothingNeedsNoContext) {
    FontRenderer font;
    font.release();
    FontRenderer moved(std::move(font));
    moved.release();
    EXPECT_EQ(moved.getFontProgram(), 0u);
}

// A move hands the objects over; the source is left holding nothing, so that releasing both
// deletes each object once. Assigning over a renderer releases its own objects first.
TEST(FontRendererLifetime, MoveHandsTheObjectsOver) {
    GlTestContext context;
    REQUIRE_GL_CONTEXT(context);
    FontRenderer first;
    first.initialize();
    const GLuint texture = first.getPageTextures().at(0);
    const GLuint program = first.getFontProgram();

    FontRenderer second(std::move(first));
    EXPECT_EQ(second.getPageTextures(), std::vector<std::uint32_t>{texture});
    EXPECT_EQ(second.getFontProgram(), program);
    EXPECT_EQ(second.drawString(0, 0, "0.0 FPS"), 70);
    EXPECT_EQ(first.getFontProgram(), 0u);
    EXPECT_TRUE(first.getPageTextures().empty());
    EXPECT_EQ(first.drawString(0, 0, "0.0 FPS"), 0);
    first.release();
    EXPECT_TRUE(glIsTexture(texture));
    EXPECT_TRUE(glIsProgram(program));

    FontRenderer third;
    third.initialize();
    const GLuint replaced = third.getPageTextures().at(0);
    third = std::move(second);
    EXPECT_FALSE(glIsTexture(replaced));
    EXPECT_EQ(third.getPageTextures(), std::vector<std::uint32_t>{texture});
    EXPECT_EQ(third.drawString(0, 0, "0.0 FPS"), 70);
    third.release();
    EXPECT_FALSE(glIsTexture(texture));
    EXPECT_FALSE(glIsProgram(program));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Shader logs go to the caller's callback, in the text and order the demo prints them, and
// nothing reaches standard output. Mesa is told to know no GLSL 3.30, so that the font program
// fails for real (its link, at least).
TEST(FontRendererMessages, ShaderLogsGoToTheCallback) {
#ifdef _WIN32
    GTEST_SKIP() << "the GLSL version is lowered through Mesa's environment, which a Windows "
                    "program cannot set for the driver";
#else
    // Put back for the tests after this one when the whole program runs in one process.
    struct LoweredGlsl {
        LoweredGlsl() {
            setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 1);
            setenv("MESA_GLSL_VERSION_OVERRIDE", "150", 1);
        }
        ~LoweredGlsl() {
            unsetenv("MESA_GL_VERSION_OVERRIDE");
            unsetenv("MESA_GLSL_VERSION_OVERRIDE");
        }
    } lowered;
    GlTestContext context;
    REQUIRE_GL_CONTEXT(context);
    FontRenderer font;
    std::vector<std::string> messages;
    font.setMessageCallback(
        [&messages](const std::string& message) { messages.push_back(message); });
    testing::internal::CaptureStdout();
    EXPECT_TRUE(font.initialize());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().rfind("===== GLSL Program Log =====\n", 0), 0u) << messages.back();
    for (const std::string& message : messages) {
        EXPECT_GT(message.size(), 32u) << "a log without its text";
        EXPECT_EQ(message.back(), '\n');
    }

    // By default they are printed.
    FontRenderer printing;
    testing::internal::CaptureStdout();
    printing.initialize();
    const std::string printed = testing::internal::GetCapturedStdout();
    std::string all;
    for (const std::string& message : messages) {
        all += message;
    }
    EXPECT_EQ(printed, all);
    font.release();
    printing.release();
#endif
}

}  // namespace
