// Draws a line in a font of one's own in a GLFW window: a BMFont text descriptor (.fnt) and
// its atlas pages (BMPs named by the page lines) read with spheres::loadFont and handed to
// FontRenderer, the line read as UTF-8 and the window sized to the measured line. Each atlas
// texel is drawn as a 4 x 4 block; the program then checks every block of every glyph against
// the atlas, reports the result and, given a file name, writes the frame there as a binary PPM.
#include <spheres/font/FontFile.h>
#include <spheres/math/Mat4.h>
#include <spheres/text/FontRenderer.h>

#include <epoxy/gl.h>
// After epoxy, so that GLFW does not pull in the system GL header.
#include <GLFW/glfw3.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

using namespace spheres;

namespace {

constexpr int zoom = 4;    // screen pixels per atlas texel
constexpr int margin = 4;  // texels around the line
// The euro sign, U+20AC, is the one character above 255.
const char* const text = "HELLO OWN FONT! \xE2\x82\xAC";

bool writePpm(const char* fileName, const std::vector<unsigned char>& rgb, int width, int height) {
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
int countWrongTexels(const FontTables& tables, const FontPage& page,
                     const std::vector<unsigned char>& rgb, int width, int penX, int penY,
                     int& checked) {
    int wrong = 0;
    int pen = 0;
    std::int32_t previous = 0;
    const std::string_view characters(text);
    for (std::size_t position = 0; position < characters.size();) {
        const std::int32_t id = nextCharacter(characters, position, TextEncoding::utf8);
        const Glyph& glyph = tables.glyphs.at(id);
        const auto kerning = tables.kerningPairs.find(KerningKey(previous, id));
        pen += kerning != tables.kerningPairs.end() ? kerning->second : 0;
        for (int ty = 0; ty < glyph.height; ++ty) {
            for (int tx = 0; tx < glyph.width; ++tx) {
                const int atlas = (glyph.y + ty) * page.width + glyph.x + tx;
                // Texel row ty lies (base - yoffset - ty - 1) texels above the baseline.
                const int x = (penX + pen + glyph.xoffset + tx) * zoom + zoom / 2;
                const int y = (penY + tables.base - glyph.yoffset - ty - 1) * zoom + zoom / 2;
                const bool ink = rgb[(y * width + x) * 3] > 128;
                wrong += ink != (page.pixels[atlas] > 128) ? 1 : 0;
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
    const LoadedFont loaded = loadFont(argv[1]);
    if (!loaded.ok()) {
        std::cerr << loaded.font.errorMessage << '\n';
        return 1;
    }
    const FontTables& tables = loaded.font.tables;
    const FontPage& page = loaded.pages[0];
    if (page.channels != 1) {
        std::cerr << argv[1] << ": page 0 is not a grey coverage page\n";
        return 1;
    }
    // The window fits the line: its measured width and line height, with a margin around.
    const int measured = measureText(tables, text, TextEncoding::utf8);
    const int width = (measured + 2 * margin) * zoom;
    const int height = (tables.lineHeight + 2 * margin) * zoom;
    const int penX = margin;
    const int penY = margin + tables.lineHeight - tables.base;  // the baseline, from the bottom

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
    if (!renderer.initialize(tables, loaded.atlases())) {
        std::cerr << argv[1] << ": " << renderer.getErrorMessage() << '\n';
        glfwDestroyWindow(window);
        glfwTerminate();
        return 1;
    }
    renderer.setTextEncoding(TextEncoding::utf8);
    // One unit per texel, each texel zoom pixels wide, origin bottom-left.
    renderer.setViewProjection(orthoMatrix(0, width / float(zoom), 0, height / float(zoom), -1, 1));
    renderer.setTextColor(1.0f, 0.9f, 0.3f, 1.0f);
    glViewport(0, 0, width, height);
    glClearColor(0.1f, 0.15f, 0.35f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const int drawn = renderer.drawString(float(penX), float(penY), text);

    std::vector<unsigned char> rgb(width * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glfwSwapBuffers(window);

    int checked = 0;
    const int wrong = countWrongTexels(tables, page, rgb, width, penX, penY, checked);
    std::cout << "font \"" << loaded.font.face << "\" size " << loaded.font.size << ", atlas "
              << loaded.font.pages[0] << " " << page.width << " x " << page.height << '\n'
              << '"' << text << "\": " << drawn << " texels wide (measured " << measured
              << "), window " << width << " x " << height << ", line height "
              << renderer.getLineHeight() << '\n'
              << checked - wrong << " of " << checked << " glyph texels drawn as in the atlas\n";
    const bool written = argc < 3 || writePpm(argv[2], rgb, width, height);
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
