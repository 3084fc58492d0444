// The demo's start-up, step by step as its entry point takes them, with a clock reading after
// each step; ends after the first frame is swapped and finished. Prints "STEPS name=ns ..."
// measured from the launch time the parent passes as the first argument.
// Usage: startup_probe LAUNCH_NS DATA_FOLDER
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <spheres/image/BmpReader.h>
#include <spheres/platform/ContextHints.h>
#include "AppState.h"
#include "Callbacks.h"
#include "Clock.h"
#include "FrameLoop.h"
#include "LightingProgram.h"
#include "Overlay.h"
#include "Scene.h"
#include "SphereBuffers.h"
#include "Texture.h"

using namespace spheres;

namespace {

// Taken before any default-priority static object, so before the meshes are generated. Other
// compilers give no order: there the meshes' share is counted as loading.
struct ProcessStart {
    long long nanoseconds = nowNanoseconds();
};
#if defined(__GNUC__)
__attribute__((init_priority(101)))
#endif
ProcessStart processStart;

}  // namespace

int main(int argc, char** argv) {
    const long long mainEntry = nowNanoseconds();
    std::error_code error;
    if (argc >= 3) {
        std::filesystem::current_path(argv[2], error);
    }
    if (argc < 3 || error) {
        std::cerr << "usage: startup_probe LAUNCH_NS DATA_FOLDER\n";
        return 1;
    }
    const long long launch = std::atoll(argv[1]);
    std::vector<std::pair<std::string, long long>> steps;
    long long last = mainEntry;
    auto mark = [&](const char* name) {
        const long long now = nowNanoseconds();
        steps.emplace_back(name, now - last);
        last = now;
    };
    steps.emplace_back("exec+loading", processStart.nanoseconds - launch);
    steps.emplace_back("meshes", mainEntry - processStart.nanoseconds);

    resetAppState();
    sphereSmooth.printReport();
    glfwInit();
    requestCoreContextHints();
    app.window = glfwCreateWindow(1500, 500, argv[0], nullptr, nullptr);
    if (app.window == nullptr) {
        std::cout << "[ERROR] Failed to create GLFW window" << std::endl;
        return 1;
    }
    int width = 0;
    int height = 0;
    glfwGetWindowSize(app.window, &width, &height);
    glfwGetFramebufferSize(app.window, &width, &height);
    glfwMakeContextCurrent(app.window);
    std::cout << "OpenGL Version: " << glGetString(GL_VERSION) << std::endl;
    std::cout << "GLSL Version: " << glGetString(GL_SHADING_LANGUAGE_VERSION) << std::endl;
    mark("window+context");
    setFixedGlState();
    createLightingProgram();
    mark("lighting program");
    createSphereBuffers();
    mark("sphere buffers");
    fontRenderer.initialize();
    mark("font");
    registerCallbacks(app.window);
    app.earthTexture = createTexture("earth2048.bmp");
    std::cout << "Loaded a texture: ID=" << app.earthTexture << std::endl;
    mark("texture (BMP+upload+mipmaps)");
    updateProjection();
    glfwSwapInterval(1);
    renderFrame();
    glFinish();
    mark("first frame");
    const long long end = last;

    // The BMP part of the texture step, measured again on its own after the frame.
    const long long bmpStart = nowNanoseconds();
    {
        BmpReader reader;
        reader.load("earth2048.bmp");
    }
    steps.emplace_back("  of which BMP load", nowNanoseconds() - bmpStart);

    std::printf("STEPS total=%lld", end - launch);
    for (const auto& [name, nanoseconds] : steps) {
        std::string key = name;
        for (char& c : key) {
            c = c == ' ' ? '_' : c;
        }
        std::printf(" %s=%lld", key.c_str(), nanoseconds);
    }
    std::printf("\n");
    std::fflush(stdout);
    glfwTerminate();
    return 0;
}
