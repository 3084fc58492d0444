// Draws a string with spheres::text in a GLFW window, reports where ink landed and, given a
// file name, writes the frame there as a binary PPM.
#include <spheres/math/Mat4.h>
#include <spheres/text/FontRenderer.h>

#include <epoxy/gl.h>
// After epoxy, so that GLFW does not pull in the system GL header.
#include <GLFW/glfw3.h>

#include <cstdio>
#include <iostream>
#include <vector>

using namespace spheres;

namespace {

constexpr int width = 320;
constexpr int height = 60;
const char* const text = "Hello, spheres::text";

bool writePpm(const char* fileName, const std::vector<unsigned char>& rgb) {
    FILE* file = std::fopen(fileName, "wb");
    if (file == nullptr) {
        return false;
    }
    std::fprintf(file, "P6\n%d %d\n255\n", width, height);
    // GL's rows run bottom-up, the file's top-down.
    for (int row = height - 1; row >= 0; --row) {
        std::fwrite(rgb.data() + row * width * 3, 1, width * 3, file);
    }
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (!glfwInit()) {
        std::cerr << "glfwInit failed (is there a display?)\n";
        return 1;
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
#ifdef __APPLE__
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
#endif
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(width, height, "spheres::text", nullptr, nullptr);
    if (window == nullptr) {
        std::cerr << "no OpenGL 3.3 core context\n";
        glfwTerminate();
        return 1;
    }
    glfwMakeContextCurrent(window);

    FontRenderer font;
    font.initialize();
    // One unit per pixel, origin bottom-left: each atlas texel covers one pixel.
    font.setViewProjection(orthoMatrix(0, width, 0, height, -1, 1));
    font.setTextColor(1.0f, 0.85f, 0.2f, 1.0f);
    glViewport(0, 0, width, height);
    glClearColor(0.1f, 0.15f, 0.35f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const int drawn = font.drawString(10, 20, text);

    std::vector<unsigned char> rgb(width * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glfwSwapBuffers(window);

    // Ink is where red is high: the background has little red.
    int inked = 0;
    int left = width, right = -1, bottom = height, top = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (rgb[(y * width + x) * 3] > 128) {
                ++inked;
                left = x < left ? x : left;
                right = x > right ? x : right;
                bottom = y < bottom ? y : bottom;
                top = y > top ? y : top;
            }
        }
    }
    std::cout << '"' << text << "\": " << drawn << " pixels wide (measured "
              << font.measureString(text) << "), line height " << font.getLineHeight() << '\n'
              << inked << " inked pixels, x " << left << ".." << right << ", y " << bottom << ".."
              << top << " (origin bottom-left)\n";
    const bool written = argc < 2 || writePpm(argv[1], rgb);
    if (!written) {
        std::cerr << argv[1] << ": cannot write\n";
    }

    // The context is still current, so the renderer's objects are deleted here, not left to
    // the context's end.
    font.release();
    const bool clean = glGetError() == GL_NO_ERROR;
    if (!clean) {
        std::cerr << "GL error\n";
    }
    glfwDestroyWindow(window);
    glfwTerminate();
    return written && clean ? 0 : 1;
}
