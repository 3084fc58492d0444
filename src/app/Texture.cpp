#include "Texture.h"

#include <spheres/gl/Dialect.h>
#include <spheres/image/BmpReader.h>

using namespace spheres;

GLuint createTexture(const std::string& fileName) {
    // GL would refuse a larger image without a word and leave an empty texture behind a name
    // that looks like success. The reader refuses it from the header instead, before it
    // allocates or reads anything for the pixels.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    BmpReader bmp;
    bmp.setSizeLimit(maxSize, maxSize);
    if (!bmp.load(fileName)) {
        return 0;
    }

    // 8-bit images are grey (uploadGreyTexture), the others colour in their own format.
    GLenum format;
    int bytesPerPixel;
    switch (bmp.getBitCount()) {
        case 8:
            format = GL_RED;
            bytesPerPixel = 1;
            break;
        case 24:
            format = GL_RGB;
            bytesPerPixel = 3;
            break;
        case 32:
            format = GL_RGBA;
            bytesPerPixel = 4;
            break;
        default:
            return 0;
    }

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    static_cast<GLfloat>(GL_LINEAR_MIPMAP_LINEAR));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLfloat>(GL_LINEAR));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);

    // The reader packs rows without padding; with the usual alignment of 4 GL would expect
    // padded rows and read past the end of the array.
    const bool packedRows = (bmp.getWidth() * bytesPerPixel) % 4 != 0;
    if (packedRows) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }
    if (format == GL_RED) {
        uploadGreyTexture(bmp.getWidth(), bmp.getHeight(), bmp.getPixelsRgb());
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), bmp.getWidth(), bmp.getHeight(),
                     0, format, GL_UNSIGNED_BYTE, bmp.getPixelsRgb());
    }
    if (packedRows) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }

    glGenerateMipmap(GL_TEXTURE_2D);
    return texture;
}
