#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "AppGlTest.h"
#include "LightingProgram.h"
#include "Scene.h"
#include "SphereBuffers.h"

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

namespace {

// The locations passed to the scalar and vector uniform setters while one is alive, seen through
// libepoxy's function pointers, which every GL call of the program goes through.
class UniformSetterLog {
public:
    UniformSetterLog() {
        // libepoxy's first call through a pointer resolves the function into it, calling back
        // through the pointer; resolved first, a hook put there is never overwritten. Location
        // -1 is ignored, and the error of there being no program is dropped.
        const GLfloat zeros[4] = {};
        glUniform4fv(-1, 1, zeros);
        glUniform4f(-1, 0, 0, 0, 0);
        glUniform1f(-1, 0);
        glUniform1i(-1, 0);
        for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
        }
        active = this;
        install(epoxy_glUniform4fv, real4fv, record4fv);
        install(epoxy_glUniform4f, real4f, record4f);
        install(epoxy_glUniform1f, real1f, record1f);
        install(epoxy_glUniform1i, real1i, record1i);
    }
    ~UniformSetterLog() {
        epoxy_glUniform4fv = real4fv;
        epoxy_glUniform4f = real4f;
        epoxy_glUniform1f = real1f;
        epoxy_glUniform1i = real1i;
        active = nullptr;
    }
    UniformSetterLog(const UniformSetterLog&) = delete;
    UniformSetterLog& operator=(const UniformSetterLog&) = delete;

    // The locations set since the last call.
    std::vector<GLint> take() { return std::exchange(locations, {}); }

private:
    template <typename Function>
    static void install(Function& pointer, Function& real, Function hook) {
        real = pointer;
        pointer = hook;
    }
    static void GLAPIENTRY record4fv(GLint location, GLsizei count, const GLfloat* value) {
        active->locations.push_back(location);
        real4fv(location, count, value);
    }
    static void GLAPIENTRY record4f(GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w) {
        active->locations.push_back(location);
        real4f(location, x, y, z, w);
    }
    static void GLAPIENTRY record1f(GLint location, GLfloat value) {
        active->locations.push_back(location);
        real1f(location, value);
    }
    static void GLAPIENTRY record1i(GLint location, GLint value) {
        active->locations.push_back(location);
        real1i(location, value);
    }

    static inline UniformSetterLog* active = nullptr;
    static inline PFNGLUNIFORM4FVPROC real4fv = nullptr;
    static inline PFNGLUNIFORM4FPROC real4f = nullptr;
    static inline PFNGLUNIFORM1FPROC real1f = nullptr;
    static inline PFNGLUNIFORM1IPROC real1i = nullptr;
    std::vector<GLint> locations;
};

}  // namespace

TEST_F(LightingProgramTest, SetsTheLightAndMaterialOnceAndNotPerFrame) {
    UniformSetterLog log;
    ASSERT_TRUE(createLightingProgram());
    const std::vector<GLint> atStart = log.take();
    createSphereBuffers();
    for (int frame = 0; frame < 3; ++frame) {
        drawScene();
    }
    const std::vector<GLint> inFrames = log.take();
    // The log sees the frames' own calls, so an empty count below means something.
    ASSERT_GT(std::count(inFrames.begin(), inFrames.end(), app.uTextureUsed), 0);

    struct Fixed {
        const char* name;
        GLint location;
        bool vector;
    };
    const Fixed fixed[] = {
        {"lightPosition", app.uLightPosition, true},
        {"lightAmbient", app.uLightAmbient, true},
        {"lightDiffuse", app.uLightDiffuse, true},
        {"lightSpecular", app.uLightSpecular, true},
        {"materialAmbient", app.uMaterialAmbient, true},
        {"materialDiffuse", app.uMaterialDiffuse, true},
        {"materialSpecular", app.uMaterialSpecular, true},
        {"materialShininess", app.uMaterialShininess, false},
    };
    for (const Fixed& uniform : fixed) {
        SCOPED_TRACE(uniform.name);
        ASSERT_EQ(uniform.location, glGetUniformLocation(app.lightingProgram, uniform.name));
        EXPECT_EQ(std::count(atStart.begin(), atStart.end(), uniform.location), 1);
        EXPECT_EQ(std::count(inFrames.begin(), inFrames.end(), uniform.location), 0);
        // Set to something: a program's uniforms start at zero, which would light nothing.
        float value[4] = {};
        glGetUniformfv(app.lightingProgram, uniform.location, value);
        const int components = uniform.vector ? 4 : 1;
        EXPECT_TRUE(std::any_of(value, value + components, [](float v) { return v != 0.0f; }));
    }
    EXPECT_EQ(std::count(inFrames.begin(), inFrames.end(), app.uMap0), 0);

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
