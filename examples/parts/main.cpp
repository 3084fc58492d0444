// The GL-free parts of spheres: a sphere built from the command line and its report, a vertex
// moved by a matrix, a BMP file's size and centre pixel, and a string's width in the embedded
// font.
#include <spheres/font/EmbeddedFont.h>
#include <spheres/font/FontDescriptor.h>
#include <spheres/font/FontFile.h>
#include <spheres/geometry/Sphere.h>
#include <spheres/image/BmpReader.h>
#include <spheres/math/Mat4.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

using namespace spheres;

int main(int argc, char** argv) {
    if (argc != 8) {
        std::cerr
            << "usage: spheres_parts RADIUS SECTORS STACKS smooth|flat UP_AXIS FILE.bmp TEXT\n";
        return 2;
    }
    const bool smooth = std::strcmp(argv[4], "smooth") == 0;
    Sphere sphere(std::strtof(argv[1], nullptr), std::atoi(argv[2]), std::atoi(argv[3]), smooth,
                  std::atoi(argv[5]));
    sphere.printReport(std::cout);

    // Column vectors, column-major storage: the translation sits in m[12..14].
    const float* p = sphere.getVertices().data();
    Mat4 move;
    move.translate(1.0f, 2.0f, 3.0f);
    const float* m = move.data();
    std::cout << "First vertex moved by (1, 2, 3): " << m[0] * p[0] + m[12] << ' '
              << m[5] * p[1] + m[13] << ' ' << m[10] * p[2] + m[14] << '\n';

    BmpReader image;
    if (!image.load(argv[6])) {
        std::cerr << argv[6] << ": " << image.getErrorMessage() << '\n';
        return 1;
    }
    const int x = image.getWidth() / 2;
    const int y = image.getHeight() / 2;
    const int bytesPerPixel = image.getBitCount() / 8;
    // Rows are packed and top-down.
    const unsigned char* pixel =
        image.getPixelsRgb() + (static_cast<long long>(y) * image.getWidth() + x) * bytesPerPixel;
    std::cout << "Image: " << image.getWidth() << " x " << image.getHeight() << ", "
              << image.getBitCount() << " bits per pixel; pixel (" << x << ", " << y
              << "), red first:";
    for (int i = 0; i < bytesPerPixel; ++i) {
        std::cout << ' ' << static_cast<int>(pixel[i]);
    }
    std::cout << '\n';

    FontTables font;
    font.readDescriptor(embeddedFontDescriptor);
    std::cout << '"' << argv[7] << "\" is " << measureText(font, argv[7])
              << " pixels wide in the embedded font (line height " << font.lineHeight << ")\n";
    return 0;
}
