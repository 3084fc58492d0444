/*
 * Builds the lighting program through createLightingProgram and then asks GL itself what came out,
 * rather than trusting the return value alone. The successful path must print nothing, fix the
 * attribute locations, set the light and material uniforms and leave no program current. The
 * failure path passes in replacement shader sources and checks which logs reach stdout, and in
 * what order. Results are read from the shared app object, whose program name and locations
 * createLightingProgram fills in, so each test calls it before looking at them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "AppGlTest.h"
#include "LightingProgram.h"

using ::testing::HasSubstr;
using ::testing::Not;

class LightingProgramTest : public AppGlTest {};

TEST_F(LightingProgramTest, BuildsSilentlyWithFixedAttributeLocations) {
    // Capture surrounds only the build, so the text compared is what createLightingProgram printed
    // itself. It ends before the ASSERT, which may leave the test early.
    testing::internal::CaptureStdout();
    const bool linked = createLightingProgram();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_TRUE(linked);

    // These numbers are a contract with the vertex arrays, which store attribute locations. A
    // shader change that moved one would feed normals or texture coordinates into the wrong input.
    EXPECT_EQ(app.aPosition, 0);
    EXPECT_EQ(app.aNormal, 1);
    EXPECT_EQ(app.aTexCoord, 2);
    // Starting from -1 keeps a query that wrote nothing from passing as 0, the value for no
    // current program.
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);

    // Both shaders are flagged for deletion but live on while attached.
    GLuint shaders[2] = {};
    // GL writes at most two names but reports how many it wrote, so the count is asserted before
    // the loop relies on both entries.
    GLsizei count = 0;
    glGetAttachedShaders(app.lightingProgram, 2, &count, shaders);
    ASSERT_EQ(count, 2);
    for (GLuint shader : shaders) {
        GLint deleting = GL_FALSE;
        glGetShaderiv(shader, GL_DELETE_STATUS, &deleting);
        EXPECT_EQ(deleting, GL_TRUE);
    }
}

// The values are read by program name, so the program need not be current. They must already be in
// place when createLightingProgram returns, as no drawing happens here.
TEST_F(LightingProgramTest, SetsTheLightAndMaterialOnce) {
    ASSERT_TRUE(createLightingProgram());
    struct Vec4Case {
        const char* name;
        GLint location;
        float expected[4];
    };
    // The table copies the locations out of app, so it has to be built after the program is
    // linked. A fourth component of 0 in lightPosition makes it a direction, here along +z, rather
    // than a point.
    const Vec4Case cases[] = {
        {"lightPosition", app.uLightPosition, {0.0f, 0.0f, 1.0f, 0.0f}},
        {"lightAmbient", app.uLightAmbient, {0.3f, 0.3f, 0.3f, 1.0f}},
        {"lightDiffuse", app.uLightDiffuse, {0.7f, 0.7f, 0.7f, 1.0f}},
        {"lightSpecular", app.uLightSpecular, {1.0f, 1.0f, 1.0f, 1.0f}},
        {"materialAmbient", app.uMaterialAmbient, {0.5f, 0.5f, 0.5f, 1.0f}},
        {"materialDiffuse", app.uMaterialDiffuse, {0.7f, 0.7f, 0.7f, 1.0f}},
        {"materialSpecular", app.uMaterialSpecular, {0.4f, 0.4f, 0.4f, 1.0f}},
    };
    for (const Vec4Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Checks that the stored location belongs to this uniform name; two swapped locations
        // would otherwise show up only as puzzling values.
        ASSERT_EQ(c.location, glGetUniformLocation(app.lightingProgram, c.name));
        // No expected component is -1, so a location of -1, for which GL writes nothing, fails the
        // comparison below.
        float value[4] = {-1, -1, -1, -1};
        glGetUniformfv(app.lightingProgram, c.location, value);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(value[i], c.expected[i]) << "component " << i;
        }
    }

    float shininess = 0.0f;
    glGetUniformfv(app.lightingProgram, app.uMaterialShininess, &shininess);
    EXPECT_EQ(shininess, 16.0f);
    GLint map0 = -1;
    glGetUniformiv(app.lightingProgram, app.uMap0, &map0);
    EXPECT_EQ(map0, 0);
    GLint textureUsed = 0;
    glGetUniformiv(app.lightingProgram, app.uTextureUsed, &textureUsed);
    EXPECT_EQ(textureUsed, 1);

    // The per-frame matrices exist in the linked program.
    EXPECT_GE(app.uModelView, 0);
    EXPECT_GE(app.uModelViewProjection, 0);
    EXPECT_GE(app.uNormalMatrix, 0);
}

// The two flags choose the sources for a case. With both false the shaders compile and the failure
// comes from linking.
struct BrokenSourceCase {
    const char* label;
    bool brokenVertex;
    bool brokenFragment;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const BrokenSourceCase& c, std::ostream* os) {
    *os << c.label;
}

class LightingProgramFailureTest : public AppGlTest,
                                   public ::testing::WithParamInterface<BrokenSourceCase> {};

TEST_P(LightingProgramFailureTest, PrintsTheLogsAndReportsFailure) {
    const BrokenSourceCase& c = GetParam();
    const std::string brokenSource = "#version 330\nvoid main() { this does not compile; }\n";
    // Compiles, but a stage without main does not link.
    const std::string unlinkableFragment =
        "#version 330\nout vec4 fragColor;\nvoid helper() { fragColor = vec4(1.0); }\n";
    // Traced for the cases: Vertex pairs the broken text with the real fragment shader, Fragment
    // pairs the real vertex shader with the broken text, and LinkOnly pairs the real vertex shader
    // with the fragment that has no main. The pointers borrow from the local strings above, which
    // must outlive the call.
    const char* vertex = c.brokenVertex ? brokenSource.c_str() : lightingVertexShaderSource();
    const char* fragment = c.brokenFragment ? brokenSource.c_str()
                           : c.brokenVertex ? lightingFragmentShaderSource()
                                            : unlinkableFragment.c_str();

    testing::internal::CaptureStdout();
    const bool linked = createLightingProgram(vertex, fragment);
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_FALSE(linked);
    // Even after a failure the program keeps a nonzero name, while aPosition is -1, GL's answer
    // for an attribute without a location.
    EXPECT_NE(app.lightingProgram, 0u);
    EXPECT_EQ(app.aPosition, -1);
    const auto vertexHeader = HasSubstr("===== Vertex Shader Log =====\n");
    const auto fragmentHeader = HasSubstr("===== Fragment Shader Log =====\n");
    // A stage's log may appear only if that stage failed to compile, so LinkOnly must show neither
    // shader header.
    if (c.brokenVertex) {
        EXPECT_THAT(out, vertexHeader);
    } else {
        EXPECT_THAT(out, Not(vertexHeader));
    }
    if (c.brokenFragment) {
        EXPECT_THAT(out, fragmentHeader);
    } else {
        EXPECT_THAT(out, Not(fragmentHeader));
    }
    // The program log always comes last, and every log ends its line.
    const std::size_t programLog = out.find("===== GLSL Program Log =====\n");
    ASSERT_NE(programLog, std::string::npos);
    // The closing "=====" of the program header starts 23 characters in, after "===== GLSL Program
    // Log ". If the last match in the whole output is that one, no other header follows it.
    EXPECT_EQ(out.rfind("=====\n"), programLog + 23);
    EXPECT_EQ(out.back(), '\n');

    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
}

// The labels become part of the test names, so they must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Sources, LightingProgramFailureTest,
                         ::testing::Values(BrokenSourceCase{"Vertex", true, false},
                                           BrokenSourceCase{"Fragment", false, true},
                                           BrokenSourceCase{"Both", true, true},
                                           BrokenSourceCase{"LinkOnly", false, false}),
                         [](const auto& info) { return std::string(info.param.label); });
