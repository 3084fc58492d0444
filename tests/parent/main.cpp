// Uses every library of spheres next to the parent's own Mat4: a build that mixes up the two
// types (one global name, or a shared library's symbol taking the place of the parent's) prints
// other numbers or does not link.
#include <spheres/geometry/Sphere.h>
#include <spheres/gl/Shader.h>
#include <spheres/image/BmpReader.h>
#include <spheres/math/Mat4.h>
#include <spheres/text/EmbeddedFont.h>
#include <spheres/text/FontDescriptor.h>
#include <spheres/text/FontRenderer.h>

#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>

#include "Mat4.h"

namespace {

// Appends the low size bytes of value, lowest first: 62 in four bytes becomes 3E 00 00 00. A size
// above 4 would shift a 32-bit value by its full width, which is undefined.
void putLittleEndian(std::string& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xffu));
    }
}

// A 2 x 1 24-bit BMP: a blue pixel, then a red one.
std::string twoPixelBmp() {
    std::string bytes = "BM";
    // The whole file is 62 bytes; the 8 is one row of two 3-byte pixels padded from 6 to a
    // multiple of four.
    putLittleEndian(bytes, 14 + 40 + 8, 4);
    putLittleEndian(bytes, 0, 4);
    putLittleEndian(bytes, 14 + 40, 4);
    putLittleEndian(bytes, 40, 4);
    putLittleEndian(bytes, 2, 4);
    putLittleEndian(bytes, 1, 4);
    putLittleEndian(bytes, 1, 2);
    putLittleEndian(bytes, 24, 2);
    // Six zero fields bring the 16 bytes written since the info header's start to its 40. Zero
    // compression means plain pixels.
    for (int i = 0; i < 6; ++i) {
        putLittleEndian(bytes, 0, 4);
    }
    // The length is given because the literal holds zero bytes, at which a plain C string would
    // end. Pixels are stored blue first, and the last two bytes are padding.
    bytes += std::string("\xff\x00\x00\x00\x00\xff\x00\x00", 8);
    return bytes;
}

}  // namespace

int main() {
    const Mat4 own;
    spheres::Mat4 moved;
    moved.translate(1, 2, 3);
    // The projection's bottom row is (0, 0, -1, 0), so the translation by z = 3 gives a projected
    // w of -3.
    const spheres::Mat4 product = spheres::perspectiveMatrix(90, 1, 1, 3) * moved;
    std::cout << "parent Mat4: " << own.m[0] << " " << own.m[15] << "\n"
              << "spheres Mat4: " << moved.m[0] << " " << moved.m[12] << " " << moved.m[14]
              << "; projected w " << product.m[15] << "\n";

    const spheres::Sphere sphere(1.0f, 8, 4, true, 3);
    std::cout << "sphere: " << sphere.getVertexCount() << " vertices, " << sphere.getIndexCount()
              << " indices\n";

    spheres::BmpReader reader;
    std::istringstream bmp(twoPixelBmp());
    const bool loaded = reader.load(bmp);
    // The first pixel is blue, so its red-first copy should print 0 and then 255.
    std::cout << "bmp: " << (loaded ? "loaded" : reader.getErrorMessage()) << " "
              << reader.getWidth() << " x " << reader.getHeight() << ", first pixel red first "
              << int(reader.getPixelsRgb()[0]) << " " << int(reader.getPixelsRgb()[2]) << "\n";

    spheres::FontTables font;
    font.readDescriptor(spheres::embeddedFontDescriptor);
    spheres::TokenScanner words("two\twords");
    const std::string first = words.nextToken();
    std::cout << "font: line height " << font.lineHeight << ", " << font.glyphs.size()
              << " glyphs; tokens " << first << "," << words.nextToken() << "\n";

    const std::string header = spheres::vertexShaderLogHeader;
    // The width is asked for without calling initialize, so this part needs no window or GL
    // context.
    spheres::FontRenderer renderer;
    std::cout << "gl: " << header.substr(0, header.find('\n')) << "; text width before "
              << "initialize " << renderer.measureString("spheres") << "\n";
    return 0;
}
