// Draws a line in a font of one's own in a GLFW window: a BMFont text descriptor (.fnt) read
// with spheres::parseFont, its atlas page (a BMP named by the page line) read with
// spheres::loadBmpRgba, both handed to FontRenderer. Each atlas texel is drawn as a 4 x 4
// block; the program then checks every block of every glyph against the atlas, reports the
// result and, given a file name, writes the frame there as a binary PPM.
#include <spheres/image/BmpRgba.h>
#include <spheres/math/Mat4.h>
#include <spheres/text/FontFile.h>
#include <spheres/text/FontRenderer.h>

#include <epoxy/gl.h>
// After epoxy, so that GLFW does not pull in the system GL header.
#include <GLFW/glfw3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace spheres;

namespace {

constexpr int width = 400;
constexpr int height = 80;
constexpr int zoom = 4;  // screen pixels per atlas texel
constexpr float penX = 4;
constexpr float penY = 6;  // the baseline, in texels from the bottom
const char* const text = "HELLO OWN FONT!";

bool readText(const std::filesystem::path& path, std::string& out) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    out = content.str();
    return static_cast<bool>(file);
}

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

// Compares the centre of each block that a glyph texel covers with the atlas: ink where the
// coverage is 255 (red high), background where it is 0. Returns the number that differ.
int countWrongTexels(FontTables& tables, const std::vector<unsigned char>& coverage,
                     const std::vector<unsigned char>& rgb, int& checked) {
    int wrong = 0;
    int pen = 0;
    std::int16_t previous = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        const std::int16_t id = static_cast<unsigned char>(*c);
        const Glyph& glyph = tables.glyphs[id];
        pen += tables.kerningPairs[KerningKey(previous, id)];
        for (int ty = 0; ty < glyph.height; ++ty) {
            for (int tx = 0; tx < glyph.width; ++tx) {
                const int atlas = (glyph.y + ty) * tables.scaleW + glyph.x + tx;
                // Texel row ty lies (base - yoffset - ty - 1) texels above the baseline.
                const int x = (static_cast<int>(penX) + pen + glyph.xoffset + tx) * zoom + zoom / 2;
                const int y =
                    (static_cast<int>(penY) + tables.base - glyph.yoffset - ty - 1) * zoom +
                    zoom / 2;
                const bool ink = rgb[(y * width + x) * 3] > 128;
                wrong += ink != (coverage[atlas] > 128) ? 1 : 0;
                ++checked;
            }
        }
        pen += glyph.xadvance;
        previous = id;
    }
    return wrong;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: spheres_own_font FONT.fnt [FRAME.ppm]\n";
        return 2;
    }
    const std::filesystem::path fontPath = argv[1];
    std::string descriptor;
    if (!readText(fontPath, descriptor)) {
        std::cerr << argv[1] << ": cannot read\n";
        return 1;
    }
    spheres::FontFile font = spheres::parseFont(descriptor);
    if (!font.ok() || font.pages.empty()) {
        std::cerr << argv[1] << ": " << (font.ok() ? "no page line" : font.errorMessage) << '\n';
        return 1;
    }
    const std::filesystem::path atlasPath = fontPath.parent_path() / font.pages[0];
    const spheres::RgbaImage atlas = spheres::loadBmpRgba(atlasPath.string());
    if (!atlas.ok()) {
        std::cerr << atlasPath.string() << ": " << atlas.errorMessage << '\n';
        return 1;
    }
    // A grey atlas: its red channel is the coverage.
    std::vector<unsigned char> coverage(atlas.pixels.size() / 4);
    for (std::size_t i = 0; i < coverage.size(); ++i) {
        coverage[i] = atlas.pixels[4 * i];
    }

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
    GLFWwindow* window = glfwCreateWindow(width, height, "own font", nullptr, nullptr);
    if (window == nullptr) {
        std::cerr << "no OpenGL 3.3 core context\n";
        glfwTerminate();
        return 1;
    }
    glfwMakeContextCurrent(window);

    FontRenderer renderer;
    renderer.initialize(font.tables, {FontAtlas{atlas.width, atlas.height, 1, coverage.data()}});
    // One unit per texel, each texel zoom pixels wide, origin bottom-left.
    renderer.setViewProjection(orthoMatrix(0, width / float(zoom), 0, height / float(zoom), -1, 1));
    renderer.setTextColor(1.0f, 0.9f, 0.3f, 1.0f);
    glViewport(0, 0, width, height);
    glClearColor(0.1f, 0.15f, 0.35f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const int drawn = renderer.drawString(penX, penY, text);

    std::vector<unsigned char> rgb(width * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glfwSwapBuffers(window);

    int checked = 0;
    const int wrong = countWrongTexels(font.tables, coverage, rgb, checked);
    std::cout << "font \"" << font.face << "\" size " << font.size << ", atlas " << font.pages[0]
              << " " << atlas.width << " x " << atlas.height << '\n'
              << '"' << text << "\": " << drawn << " texels wide (measured "
              << spheres::measureText(font.tables, text) << "), line height "
              << renderer.getLineHeight() << '\n'
              << checked - wrong << " of " << checked << " glyph texels drawn as in the atlas\n";
    const bool written = argc < 3 || writePpm(argv[2], rgb);
    if (!written) {
        std::cerr << argv[2] << ": cannot write\n";
    }

    renderer.release();
    const bool clean = glGetError() == GL_NO_ERROR;
    if (!clean) {
        std::cerr << "GL error\n";
    }
    glfwDestroyWindow(window);
    glfwTerminate();
    return written && clean && wrong == 0 ? 0 : 1;
}
