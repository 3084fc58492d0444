#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <spheres/gl/Dialect.h>
#include <spheres/gl/Shader.h>
#include <spheres/math/Mat4.h>
#include <spheres/text/FontRenderer.h>

#include "AppState.h"
#include "GlTestContext.h"
#include "LightingProgram.h"
#include "Scene.h"
#include "SphereBuffers.h"
#include "Texture.h"

using namespace spheres;

// The web build's shaders are GLSL ES 3.00, and its atlas is read without a swizzle. Mesa gives
// an OpenGL ES 3.0 context here too, so they are checked on the desktop: they build without a
// log line, and the spheres and text they draw are those of the desktop's sources in the
// desktop context.

namespace {

constexpr int width = 1500;
constexpr int height = 500;

// The filled scene with the texture, and a line of text; the pixels read back. Only calls
// that both APIs have: the fixed state here is setFixedGlState's without glClearDepth, whose
// default is its value.
std::vector<unsigned char> drawSceneAndText(GLFWwindow* window, GlApi api, std::string& printed) {
    testing::internal::CaptureStdout();
    resetAppState();
    app.window = window;
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glDepthFunc(GL_LEQUAL);
    glClearColor(0, 0, 0, 0);
    updateProjection();
    const bool linked =
        createLightingProgram(lightingVertexShaderSource(api), lightingFragmentShaderSource(api));
    createSphereBuffers();
    app.earthTexture = createTexture(SPHERES_SOURCE_DIR "/data/earth2048.bmp");
    drawScene();

    FontRenderer font(api);
    font.initialize();
    font.setViewProjection(orthoMatrix(0, width, 0, height, -1, 1));
    font.setTextColor(1, 1, 0, 1);
    font.drawString(1, 480, "Sphere Radius: 1.000");
    printed = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(linked);
    EXPECT_TRUE(programLinked(font.getFontProgram()));
    EXPECT_NE(app.earthTexture, 0u);

    std::vector<unsigned char> pixels(width * height * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    font.release();
    return pixels;
}

}  // namespace

TEST(EsContextTest, TheShadersBuildAsGlslEsAndDrawTheDesktopsPicture) {
#ifdef _WIN32
    // WGL makes ES contexts only through WGL_ARB_create_context_es2_profile, which few Windows
    // drivers have and wine's has not. Under wine the attempt after a desktop context also
    // crashed the process at exit now and then, so it is not made at all.
    GTEST_SKIP() << "no OpenGL ES 3.0 contexts through WGL";
#endif
    std::vector<unsigned char> desktop;
    {
        GlTestContext core(width, height);
        REQUIRE_GL_CONTEXT(core);
        std::string printed;
        desktop = drawSceneAndText(core.get(), GlApi::desktop, printed);
        EXPECT_EQ(printed, "");
    }

    ASSERT_TRUE(glfwInit());
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(width, height, "es", nullptr, nullptr);
    if (window == nullptr) {
        glfwTerminate();
        if (glContextRequired())
            FAIL() << "no OpenGL ES 3.0 context";
        GTEST_SKIP() << "no OpenGL ES 3.0 context";
    }
    glfwMakeContextCurrent(window);
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    EXPECT_EQ(version.rfind("OpenGL ES 3.", 0), 0u) << version;

    std::string printed;
    const std::vector<unsigned char> es = drawSceneAndText(window, GlApi::es, printed);
    EXPECT_EQ(printed, "") << "the ES build printed logs";
    size_t differing = 0;
    size_t lit = 0;
    for (size_t i = 0; i < es.size(); i += 4) {
        bool same = true;
        for (size_t k = 0; k < 3; ++k)
            same = same && (es[i + k] > desktop[i + k] ? es[i + k] - desktop[i + k]
                                                       : desktop[i + k] - es[i + k]) <= 2;
        differing += same ? 0 : 1;
        lit += desktop[i] != 0 ? 1 : 0;
    }
    EXPECT_GT(lit, 100000u);
    EXPECT_EQ(differing, 0u);
    glfwDestroyWindow(window);
    glfwTerminate();
}
