#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <spheres/font/FontDescriptor.h>
#include <spheres/font/FontFile.h>
#include <spheres/gl/Dialect.h>
#include <spheres/math/Mat4.h>
#include <spheres/text/TextExport.h>

namespace spheres {

// What FontRenderer reports: a shader's log, in the text and order the demo prints them.
using FontMessageCallback = std::function<void(const std::string& message)>;

// Draws NUL-terminated strings, 8-bit (latin1, the default) or UTF-8 (setTextEncoding), with the
// compiled-in bitmap font, or with a font of the caller's own (tables and atlas pages, from
// loadFont for example), one textured quad, one texture bind and one draw call
// per character (the web build: one draw call per string and atlas page, drawQuad in
// spheres/gl/Dialect.h), through a small shader program of its own.
//
// Coordinates are in the units of the view-projection matrix; the pen origin of a string sits
// on its baseline and is snapped to whole units. Glyph geometry is in atlas pixels with y up,
// so with a matrix of one unit per pixel each atlas texel covers exactly one pixel.
//
// drawString leaves blending enabled (source alpha, one minus source alpha), program 0,
// vertex array 0 and no texture bound on unit 0, and the quad buffer bound as the array buffer.
// The polygon mode, depth test and culling stay as the caller set them.
//
// initialize, drawString and release need an OpenGL 3.3 core context (or newer) to be current,
// or for a renderer made for GlApi::es an OpenGL ES 3.0 one, the same context each time. The
// renderer owns its GL objects until release; objects not released go with the context.
// A shader that does not build is not a failure of initialize: its log goes to the message
// callback (standard output unless the caller sets another) and the strings then draw nothing.
// No public header of spheres includes a GL header, so a program may use its own loader.
//
// The destructor makes no GL call, unlike a destructor that deletes the GL objects: a global
// renderer such as the demo's is destroyed at process exit, after the window system and its
// context are gone, where such calls would have no context to go to. A caller that is done
// while its context still exists calls release.
//
// Movable, not copyable: a move hands the GL objects over and leaves the source as a renderer
// never initialised. Not reentrant: all draws share one scratch quad.
class SPHERES_TEXT_EXPORT FontRenderer {
public:
    FontRenderer() = default;
    // For the other API's context, as the desktop tests check the web build's shaders.
    explicit FontRenderer(GlApi api);
    // Frees memory only and makes no GL call, so it may run after the context is gone; GL
    // objects not released go with their context.
    ~FontRenderer() = default;
    FontRenderer(const FontRenderer&) = delete;
    FontRenderer& operator=(const FontRenderer&) = delete;
    FontRenderer(FontRenderer&& other) noexcept;
    // Releases this renderer's own GL objects first (with their context current, when it has
    // any), then takes the other's.
    FontRenderer& operator=(FontRenderer&& other) noexcept;

    // Needs a current context. May run again: keeps the program, buffer and vertex array,
    // recreates the atlas texture and rebuilds the tables. Always true; shader failures are
    // reported to the message callback.
    bool initialize();
    // The same with a font of the caller's own: a copy of the tables (those of parseFont or
    // loadFont, for example; texture coordinates are computed again here) and one atlas page
    // per glyph page number, in order, each scaleW x scaleH texels. Strings then draw from them
    // through the same steps. False, with nothing changed and getErrorMessage() saying why,
    // when there is no page, a page has no pixels, a size other than scaleW x scaleH or a
    // channel count other than 1 or 4 (or 4 in a renderer for GlApi::es), or the atlas is
    // larger than the context's GL_MAX_TEXTURE_SIZE.
    bool initialize(const FontTables& font, const std::vector<FontAtlas>& pages);
    // Why the last initialize(font, pages) returned false; empty after one that succeeded.
    const std::string& getErrorMessage() const { return errorMessage; }
    // Deletes the program, buffer, vertex array and atlas textures, with the context of
    // initialize current, and empties the tables, as before initialize, which may run again.
    // Only names that exist are deleted: a renderer that created nothing makes no GL call and
    // needs no context.
    void release();

    // Where shader logs go; standard output (flushed) by default. An empty callback drops them.
    void setMessageCallback(FontMessageCallback callback);

    // How drawString and measureString read their bytes; latin1 by default. In latin1 a
    // character or pair without a record is looked up as a zero record inserted into the
    // tables, as the compiled-in font has always done; in UTF-8 such lookups insert nothing.
    // Invalid UTF-8 draws the glyph of U+FFFD where the font has one, and nothing otherwise.
    void setTextEncoding(TextEncoding encoding) { textEncoding = encoding; }
    TextEncoding getTextEncoding() const { return textEncoding; }

    // Returns the advance width; 0 and no GL call before initialize or for a null text. A width
    // beyond the int range (hundreds of millions of characters) is the range's nearest end
    // (scaledWidth in FontDescriptor.h).
    int drawString(float x, float y, const char* text);
    // The width drawString would return; no GL call. Lookups of missing characters insert zero
    // records in latin1, exactly as drawString does.
    int measureString(const char* text);

    // Between beginBatch and endBatch, drawString makes no GL call: it places each glyph by the
    // string's model transform on the CPU and keeps it. The kept glyphs are drawn, all of them
    // that share a colour, view-projection and atlas page through one pass of the steps above,
    // when the next string has another colour or view-projection, when a glyph needs another
    // page, and at endBatch, which leaves the state drawString leaves. The pixels are those of
    // the strings drawn one by one, in order. The web build batches the demo's overlay so, since
    // each draw call costs the browser more than the pixels of a line of text.
    void beginBatch();
    void endBatch();

    void setTextColor(float r, float g, float b, float a);
    void setViewProjection(const Mat4& matrix);
    std::int16_t getLineHeight() const { return tables.lineHeight; }
    std::int16_t getBase() const { return tables.base; }

    // Read access for tests and diagnostics.
    const FontTables& getTables() const { return tables; }
    const std::vector<std::uint32_t>& getPageTextures() const { return pageTextures; }
    std::uint32_t getQuadVbo() const { return quadVbo; }
    std::uint32_t getQuadVao() const { return quadVao; }
    std::uint32_t getFontProgram() const { return fontProgram; }

private:
    // Reports the logs of a failed compile or link; the program name is kept either way.
    bool buildFontProgram();
    void createQuadObjects();
    void createAtlasTexture(const FontAtlas& page);
    void releaseTexturesAndTables();
    void beginDraw(const Mat4& matrixModelViewProjection, const float* colour);
    void endDraw();
    bool batchMatches() const;
    void drawBatch();
    void checkCompiled(std::uint32_t shader, const char* header);
    void report(const std::string& message) const;
    const Glyph& lookUpGlyph(std::int32_t id);
    int lookUpKerning(std::int32_t previous, std::int32_t id);

    GlApi api = builtApi;
    FontTables tables;
    std::vector<std::uint32_t> pageTextures;
    std::uint32_t quadVbo = 0;
    std::uint32_t quadVao = 0;
    std::uint32_t fontProgram = 0;
    std::int32_t locMatrixModelViewProjection = 0;
    std::int32_t locMaterialDiffuse = 0;
    std::int32_t locMap0 = 0;
    float color[4] = {1, 1, 1, 1};
    float scaleX = 1;
    float scaleY = 1;
    float angle = 0;
    Mat4 viewProjection;
    QuadBatch quadBatch;  // the web build's glyphs, drawn a string at a time
    // Glyphs kept between beginBatch and endBatch, quadFloats each, and what they share.
    bool batching = false;
    std::vector<float> batchQuads;
    std::uint32_t batchTexture = 0;
    float batchColor[4] = {};
    Mat4 batchViewProjection;
    TextEncoding textEncoding = TextEncoding::latin1;
    FontMessageCallback messageCallback;
    bool messagesToStandardOutput = true;
    std::string errorMessage;
};

}  // namespace spheres
