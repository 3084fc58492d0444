/*
 * Writes small BMP files, loads them through createTexture and reads the result back from GL. The
 * parameterised test stores a case's filePixels in a temporary file, then compares level 0, the
 * filters, the mipmap chain and the swizzle with what the case expects. Those queries go to
 * whatever is bound to GL_TEXTURE_2D, so they depend on createTexture leaving the new texture
 * bound. The failure test loads files that must be refused, and checks that no texture name is
 * used up and little memory is taken.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "AppGlTest.h"
#include "BmpFile.h"
#include "BmpTestFile.h"
#include "Texture.h"

namespace {

// A failed query leaves value alone, so the -1 shows up as a mismatch instead of passing as a real
// answer.
GLint integer(GLenum name) {
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

GLint textureInteger(GLenum name) {
    GLint value = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

// Both pixel arrays are tightly packed, without row padding: 3 x 2 at 24 bits is 18 bytes in each.
// A new case needs a readFormat that matches texels, since texels.size() sets the size of the
// read-back buffer.
struct TextureCase {
    const char* label;
    int bitCount;
    int width;
    int height;
    std::vector<unsigned char> filePixels;  // top-down, file channel order
    GLenum readFormat;
    GLint internalFormat;
    std::vector<unsigned char> texels;  // top row first, red first
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const TextureCase& c, std::ostream* os) {
    *os << c.label;
}

// Rows of 9, 5 and 8 bytes: the first two are not multiples of 4.
const TextureCase textureCases[] = {
    {"OddWidth24Bit",
     24,
     3,
     2,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19},
     GL_RGB,
     GL_RGB,
     {3, 2, 1, 6, 5, 4, 9, 8, 7, 13, 12, 11, 16, 15, 14, 19, 18, 17}},
    {"OddWidth8Bit",
     8,
     5,
     3,
     {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 255},
     GL_RED,
     GL_R8,
     {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 255}},
    {"Alpha32Bit",
     32,
     2,
     2,
     {1, 2, 3, 40, 5, 6, 7, 80, 9, 10, 11, 120, 13, 14, 15, 160},
     GL_RGBA,
     GL_RGBA,
     {3, 2, 1, 40, 7, 6, 5, 80, 11, 10, 9, 120, 15, 14, 13, 160}},
};

}  // namespace

class TextureTest : public AppGlTest, public ::testing::WithParamInterface<TextureCase> {};

TEST_P(TextureTest, UploadsTheTopRowFirstAndRedFirst) {
    const TextureCase& c = GetParam();
    const std::string path = tempPath(std::string(c.label) + ".bmp");
    writeBmp(path, c.width, c.height, c.bitCount, c.filePixels);

    const GLuint texture = createTexture(path);
    ASSERT_NE(texture, 0u);
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(texture));
    // 4 is GL's default. An upload that lowers the alignment for 9-byte rows has to put it back,
    // or later uploads could read their rows at the wrong stride.
    EXPECT_EQ(integer(GL_UNPACK_ALIGNMENT), 4);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    GLint internalFormat = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internalFormat);
    EXPECT_EQ(internalFormat, c.internalFormat);

    // The 16 spare bytes take the overrun if rows were packed to multiples of 4: two 9-byte rows
    // would then end at byte 21 rather than 18. The resize below cuts them off before the
    // comparison.
    std::vector<unsigned char> texels(c.texels.size() + 16, 0xEE);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, c.readFormat, GL_UNSIGNED_BYTE, texels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    texels.resize(c.texels.size());
    EXPECT_EQ(texels, c.texels);

    EXPECT_EQ(textureInteger(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(textureInteger(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(textureInteger(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(textureInteger(GL_TEXTURE_WRAP_T), GL_REPEAT);
    // The whole mipmap chain, down to 1 x 1.
    const int lastLevel = static_cast<int>(std::floor(std::log2(std::max(c.width, c.height))));
    // For 5 x 3, floor(log2(5)) = 2, and the levels run 5 x 3, 2 x 1, 1 x 1. A level that was not
    // created reports size 0, so a chain that stops early fails here.
    GLint lastWidth = 0;
    GLint lastHeight = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, lastLevel, GL_TEXTURE_WIDTH, &lastWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, lastLevel, GL_TEXTURE_HEIGHT, &lastHeight);
    EXPECT_EQ(lastWidth, 1);
    EXPECT_EQ(lastHeight, 1);

    GLint swizzle[4] = {};
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    // An 8-bit image is stored as red alone. The swizzle repeats red into green and blue and sets
    // alpha to one, so a shader samples the byte 130 as an opaque grey.
    if (c.bitCount == 8) {
        const GLint grey[4] = {GL_RED, GL_RED, GL_RED, GL_ONE};
        EXPECT_TRUE(std::equal(swizzle, swizzle + 4, grey));
    } else {
        const GLint identity[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
        EXPECT_TRUE(std::equal(swizzle, swizzle + 4, identity));
    }

    glDeleteTextures(1, &texture);
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Formats, TextureTest, ::testing::ValuesIn(textureCases),
                         [](const auto& info) { return std::string(info.param.label); });

class TextureFailureTest : public AppGlTest {
protected:
    // A failed load must leave the texture name space as it was.
    void expectNoTextureFrom(const std::string& path) {
        // The check relies on the driver handing out names in sequence: with before = 5, a leaked
        // texture would hold 6 and after would be 7. Both names stay reserved until they are
        // compared, because a deleted name may be handed out again.
        GLuint before = 0;
        glGenTextures(1, &before);
        EXPECT_EQ(createTexture(path), 0u);
        GLuint after = 0;
        glGenTextures(1, &after);
        EXPECT_EQ(after, before + 1);
        glDeleteTextures(1, &before);
        glDeleteTextures(1, &after);
        EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), 0);
    }
};

// Each file is refused without a texture, and from its header where that tells: the largest
// case, runs of 255 that cover 256 x (limit + 1) pixels of 32 bits, would be 33 MB in the
// reader's two arrays, so nothing is allocated or decoded for it.
TEST_F(TextureFailureTest, RefusedFilesGiveNoTexture) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    ASSERT_GT(maxSize, 0);
    const auto writeBytes = [](const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
    };
    struct Case {
        const char* label;
        std::function<void(const std::string& path)> write;  // null: no file
    };
    const Case cases[] = {
        {"a missing file", nullptr},
        {"a file of another format",
         [&](const std::string& path) { writeBytes(path, "P6 2 2 255\n"); }},
        {"a 16-bit image",
         [](const std::string& path) {
             writeBmp(path, 2, 2, 16, {1, 2, 3, 4, 5, 6, 7, 8});
         }},
        {"an image wider than the driver allows",
         [&](const std::string& path) {
             writeBmp(path, maxSize + 1, 1, 8,
                      std::vector<unsigned char>(static_cast<std::size_t>(maxSize) + 1, 128));
         }},
        {"a run-length image taller than the driver allows",
         [&](const std::string& path) {
             bmptest::BmpFile bomb;
             bomb.width = 256;
             bomb.height = maxSize + 1;
             bomb.bitCount = 32;
             bomb.compression = 1;
             // Rounds up to whole runs of 255 bytes. With a limit of 16384 the image takes 256 x
             // 16385 x 4 = 16778240 bytes, which needs 65798 runs, or 131596 bytes of pixelData.
             const std::size_t runs = (std::size_t{256} * (maxSize + 1) * 4 + 254) / 255;
             for (std::size_t run = 0; run < runs; ++run) {
                 bomb.pixelData.insert(bomb.pixelData.end(), {255, 0x80});
             }
             writeBytes(path, bomb.bytes());
         }},
    };
    const std::string path = tempPath("refused.bmp");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The first case needs the path to be absent, and a later one must not load what the case
        // before it left.
        std::remove(path.c_str());
        if (c.write) {
            c.write(path);
        }
        // The file is written before the recording starts, so the callback covers the load and not
        // the building of the large test image. The bound is 1 MiB.
        const allocation::Allocations used = allocation::record([&] { expectNoTextureFrom(path); });
        EXPECT_LT(used.peakBytes, std::size_t{1} << 20);
    }
    std::remove(path.c_str());
}
