#include <iostream>

#include <spheres/platform/ContextHints.h>
#include <spheres/platform/JoystickLibrary.h>

#include "AppState.h"
#include "Callbacks.h"
#include "FrameLoop.h"
#include "FramebufferLimit.h"
#include "LightingProgram.h"
#include "Overlay.h"
#include "Scene.h"
#include "SphereBuffers.h"
#include "Texture.h"

using namespace spheres;

int main(int argc, char** argv) {
    // Both meshes already exist: they are built during static initialisation.
    resetAppState();
    sphereSmooth.printReport();

    // A failed glfwInit shows up as a missing window.
    glfwInit();
    keepJoystickLibraryLoaded();
    requestCoreContextHints();
    // The title is the path the program was started by; a launcher may pass no arguments at all.
    const char* title = argc > 0 && argv[0] != nullptr ? argv[0] : "spheres";
    app.window = glfwCreateWindow(1500, 500, title, nullptr, nullptr);
    if (app.window == nullptr) {
        std::cout << "[ERROR] Failed to create GLFW window" << std::endl;
        glfwTerminate();
        return 1;
    }

    // The real sizes; a window manager or a high-density display may change them.
    int width = 0;
    int height = 0;
    int fbWidth = 0;
    int fbHeight = 0;
    glfwGetWindowSize(app.window, &width, &height);
    glfwGetFramebufferSize(app.window, &fbWidth, &fbHeight);
    std::cout << "GLFW window is created: " << width << "x" << height
              << " (Framebuffer: " << fbWidth << "x" << fbHeight << ")" << std::endl;

    // libepoxy resolves GL entry points on first use, so there is nothing to load here.
    glfwMakeContextCurrent(app.window);

    std::cout << "OpenGL Version: " << glGetString(GL_VERSION) << std::endl;
    std::cout << "GLSL Version: " << glGetString(GL_SHADING_LANGUAGE_VERSION) << std::endl;

    // A failed program prints its logs; the demo goes on and draws nothing lit.
    setFixedGlState();
    createLightingProgram();
    createSphereBuffers();

    // Always true; shader failures are printed.
    fontRenderer.initialize();

    // GLFW errors before this point are not printed.
    registerCallbacks(app.window);

    // A missing texture is not fatal: the right sphere samples texture 0.
    app.earthTexture = createTexture("earth2048.bmp");
    if (app.earthTexture != 0) {
        std::cout << "Loaded a texture: ID=" << app.earthTexture << std::endl;
    } else {
        std::cout << "[ERROR] Failed to load a texture" << std::endl;
    }

    updateProjection();
    limitWindowSize(app.window);
    glfwSwapInterval(1);

    runFrameLoop();
    return 0;
}
