/*
 * Draws strings as textured quads cut from a bitmap font's atlas through OpenGL. Either initialize
 * builds the shader program and quad buffer on its first run, then replaces the atlas textures and
 * font tables that drawString reads. For each character drawString looks up a glyph and its
 * kerning, fills one shared scratch quad and hands it to drawQuad between beginDraw and endDraw.
 * Between beginBatch and endBatch it transforms the quads on the CPU and keeps them instead, and
 * drawBatch sends them through the same steps once the colour, matrix or texture changes or the
 * batch ends.
 */
#include <spheres/text/FontRenderer.h>

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <spheres/font/EmbeddedFont.h>
#include <spheres/font/FontFile.h>
#include <spheres/gl/Dialect.h>
#include <spheres/gl/Shader.h>

namespace spheres {

namespace {

// The stages without their version line; the vertex stage also without its closing brace, so
// that ES can end main with its point size, and the fragment stage around its atlas sample.
constexpr char vertexStage[] = R"(uniform mat4 matrixModelViewProjection;
layout(location = 0) in vec3 vertexPosition;
layout(location = 1) in vec2 vertexTexCoord;
out vec2 texCoord0;
void main()
{
    texCoord0 = vertexTexCoord;
    gl_Position = matrixModelViewProjection * vec4(vertexPosition, 1.0);
)";
constexpr char vertexStageEnd[] = "}\n";
constexpr char fragmentStageStart[] = R"(uniform vec4 materialDiffuse;
uniform sampler2D map0;
in vec2 texCoord0;
out vec4 fragColor;
void main()
{
    fragColor = )";
constexpr char fragmentStageEnd[] = " * materialDiffuse;\n}\n";

// GLSL wants the version line ahead of everything else, so it is joined on first. buildFontProgram
// passes these texts to glShaderSource without lengths, which means each must end in a NUL.
constexpr auto desktopVertexSource = joinLiterals("#version 330\n", vertexStage, vertexStageEnd);
constexpr auto desktopFragmentSource = joinLiterals("#version 330\n", fragmentStageStart,
                                                    "texture(map0, texCoord0)", fragmentStageEnd);
constexpr auto esVertexSource =
    joinLiterals(glslEsVersion, vertexStage, glslEsPointSize, vertexStageEnd);
constexpr auto esFragmentSource =
    joinLiterals(glslEsVersion, fragmentStageStart, glslEsCoverageSample, fragmentStageEnd);

// One quad is 4 * 5 = 20 floats and a vertex takes 20 bytes. placeQuad, setQuadVertex and the
// attribute pointers in createQuadObjects all rely on this layout, so they change together.
constexpr int floatsPerVertex = 5;  // x, y, z, s, t
constexpr GLsizei quadStride = floatsPerVertex * sizeof(float);

// The one quad every glyph draw fills and uploads: four vertices as a triangle strip.
float quadScratch[quadFloats] = {};

// What a lookup without an inserted record finds.
const Glyph noGlyph;

// The scratch quad moved by `model` onto the end of `quads`: what the shader would make of it
// with the model in its matrix. The model is affine, so w stays 1.
void placeQuad(const Mat4& model, std::vector<float>& quads) {
    // Column-major, so row 0 is m[0], m[4], m[8], m[12]. With a scale of 2 and a translation of
    // (10, 20), the vertex (3, 4, 0) becomes (2 * 3 + 10, 2 * 4 + 20, 0) = (16, 28, 0). The
    // texture coordinates pass through unchanged.
    const float* m = model.m;
    for (int vertex = 0; vertex < 4; ++vertex) {
        const float* v = quadScratch + vertex * floatsPerVertex;
        quads.insert(quads.end(), {m[0] * v[0] + m[4] * v[1] + m[8] * v[2] + m[12],
                                   m[1] * v[0] + m[5] * v[1] + m[9] * v[2] + m[13],
                                   m[2] * v[0] + m[6] * v[1] + m[10] * v[2] + m[14], v[3], v[4]});
    }
}

// The index must be 0 to 3; it is not checked. Glyphs lie in the plane z = 0 until the model or
// view-projection moves them.
void setQuadVertex(int index, float x, float y, float s, float t) {
    float* vertex = quadScratch + index * floatsPerVertex;
    vertex[0] = x;
    vertex[1] = y;
    vertex[2] = 0;
    vertex[3] = s;
    vertex[4] = t;
}

}  // namespace

// The API chosen here decides which shader sources buildFontProgram compiles and whether
// refusePages accepts RGBA pages.
FontRenderer::FontRenderer(GlApi glApi) : api(glApi) {}

// Every member moves or copies as it is; the GL names are then taken from the source, so that
// its release deletes nothing.
FontRenderer::FontRenderer(FontRenderer&& other) noexcept
    : api(other.api),
      tables(std::move(other.tables)),
      pageTextures(std::move(other.pageTextures)),
      quadVbo(std::exchange(other.quadVbo, 0)),
      quadVao(std::exchange(other.quadVao, 0)),
      fontProgram(std::exchange(other.fontProgram, 0)),
      locMatrixModelViewProjection(other.locMatrixModelViewProjection),
      locMaterialDiffuse(other.locMaterialDiffuse),
      locMap0(other.locMap0),
      scaleX(other.scaleX),
      scaleY(other.scaleY),
      angle(other.angle),
      viewProjection(other.viewProjection),
      quadBatch(std::exchange(other.quadBatch, QuadBatch())),
      batching(std::exchange(other.batching, false)),
      batchQuads(std::move(other.batchQuads)),
      batchTexture(std::exchange(other.batchTexture, 0)),
      batchViewProjection(other.batchViewProjection),
      textEncoding(other.textEncoding),
      messageCallback(std::move(other.messageCallback)),
      messagesToStandardOutput(other.messagesToStandardOutput),
      errorMessage(std::move(other.errorMessage)) {
    // Arrays cannot be initialised from another array in the initialiser list, so these two are
    // copied here.
    std::copy(other.color, other.color + 4, color);
    std::copy(other.batchColor, other.batchColor + 4, batchColor);
    other.pageTextures.clear();
    // Moving the tables only copies their plain numbers; without the reset the source would still
    // report this font's line height and base.
    other.tables = FontTables();
    other.batchQuads.clear();
}

FontRenderer& FontRenderer::operator=(FontRenderer&& other) noexcept {
    if (this != &other) {
        // Must come before the destructor, which makes no GL call: once the names are gone,
        // nothing could delete the objects they stand for.
        release();
        // Rebuilding in place reuses the move constructor, so a new member needs its hand-over
        // written only there. That constructor must stay noexcept, since an exception here would
        // leave a destroyed object behind.
        this->~FontRenderer();
        new (this) FontRenderer(std::move(other));
    }
    return *this;
}

void FontRenderer::release() {
    // Glyphs kept by an unfinished batch are dropped, not drawn.
    batching = false;
    batchQuads = std::vector<float>();
    releaseTexturesAndTables();
    quadBatch.release();
    // Names of 0 are skipped rather than passed on: without a context even a call that would
    // do nothing goes to a function pointer libepoxy cannot resolve.
    if (quadVbo != 0) {
        glDeleteBuffers(1, &quadVbo);
    }
    if (quadVao != 0) {
        glDeleteVertexArrays(1, &quadVao);
    }
    if (fontProgram != 0) {
        glDeleteProgram(fontProgram);
    }
    // The zeros let a second release skip the deletions and tell a later initialize to create the
    // objects anew.
    quadVbo = 0;
    quadVao = 0;
    fontProgram = 0;
}

void FontRenderer::setMessageCallback(FontMessageCallback callback) {
    messageCallback = std::move(callback);
    // A separate flag, because an empty callback means silence rather than a return to standard
    // output.
    messagesToStandardOutput = false;
}

void FontRenderer::report(const std::string& message) const {
    if (messagesToStandardOutput) {
        std::cout << message << std::flush;
    } else if (messageCallback) {
        messageCallback(message);
    }
}

// A stage that did not compile reports its log; the sequence goes on.
void FontRenderer::checkCompiled(GLuint shader, const char* header) {
    if (shaderCompiled(shader)) {
        return;
    }
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    report(shaderLogText(shader, header, length));
}

bool FontRenderer::initialize() {
    // A failed program has printed its logs; the tables and the atlas are still built.
    buildFontProgram();
    createQuadObjects();
    // Page numbers index pageTextures and createAtlasTexture appends to it, so the old pages must
    // go first for the new atlas to become page 0. The parser likewise expects empty glyph and
    // kerning maps.
    releaseTexturesAndTables();
    tables.readDescriptor(embeddedFontDescriptor);
    // The atlas size comes from the descriptor, so this has to follow readDescriptor.
    createAtlasTexture({tables.scaleW, tables.scaleH, 1, embeddedFontAtlas});
    tables.computeTexCoords();
    return true;
}

namespace {

std::string sizeText(int width, int height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// Why `pages` cannot be the atlas of `font`, or an empty text when they can.
std::string refusePages(const FontTables& font, const std::vector<FontAtlas>& pages, GlApi api) {
    if (pages.empty()) {
        return "no atlas page: a font needs at least page 0";
    }
    for (std::size_t index = 0; index < pages.size(); ++index) {
        const FontAtlas& page = pages[index];
        const std::string name = "atlas page " + std::to_string(index);
        if (page.pixels == nullptr) {
            return name + " has no pixels";
        }
        if (page.channels != 1 && page.channels != 4) {
            return name + " has " + std::to_string(page.channels) +
                   " channels; a page has 1 (coverage) or 4 (RGBA)";
        }
        if (page.channels == 4 && api == GlApi::es) {
            return name + " has 4 channels; the OpenGL ES renderer draws 1 (coverage) only";
        }
        if (page.width <= 0 || page.height <= 0) {
            return name + " is " + sizeText(page.width, page.height) + " texels: it has none";
        }
        // Texture coordinates are computed once from the tables, not per page, so all pages share
        // one size. Together with the check above, this also refuses a font whose scaleW or scaleH
        // is zero or negative, as no page with texels can match it.
        if (page.width != font.scaleW || page.height != font.scaleH) {
            return name + " is " + sizeText(page.width, page.height) +
                   " texels, not the font's scaleW x scaleH, " + sizeText(font.scaleW, font.scaleH);
        }
    }
    return std::string();
}

}  // namespace

bool FontRenderer::initialize(const FontTables& font, const std::vector<FontAtlas>& pages) {
    // All checks run before anything is changed, so a refused font leaves the previous one ready
    // to draw.
    errorMessage = refusePages(font, pages, api);
    if (errorMessage.empty()) {
        // Asked only once the pages have passed. Starting from 0 means that a query which writes
        // nothing refuses the font.
        GLint largest = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
        if (font.scaleW > largest || font.scaleH > largest) {
            errorMessage = "the atlas is " + sizeText(font.scaleW, font.scaleH) +
                           " texels, larger than this context's largest texture, " +
                           sizeText(largest, largest);
        }
    }
    if (!errorMessage.empty()) {
        return false;
    }
    buildFontProgram();
    createQuadObjects();
    releaseTexturesAndTables();
    tables = font;
    // The order matters: the page at index n becomes the texture for glyphs whose page is n.
    for (const FontAtlas& page : pages) {
        createAtlasTexture(page);
    }
    tables.computeTexCoords();
    return true;
}

bool FontRenderer::buildFontProgram() {
    // Built once: a later initialize keeps the program, even one that failed to link.
    if (fontProgram != 0) {
        return true;
    }
    const GLuint vertexShader = glCreateShader(GL_VERTEX_SHADER);
    const GLuint fragmentShader = glCreateShader(GL_FRAGMENT_SHADER);
    fontProgram = glCreateProgram();

    const char* const vertexSource =
        api == GlApi::desktop ? desktopVertexSource.data() : esVertexSource.data();
    const char* const fragmentSource =
        api == GlApi::desktop ? desktopFragmentSource.data() : esFragmentSource.data();
    glShaderSource(vertexShader, 1, &vertexSource, nullptr);
    glShaderSource(fragmentShader, 1, &fragmentSource, nullptr);
    glCompileShader(vertexShader);
    glCompileShader(fragmentShader);
    checkCompiled(vertexShader, vertexShaderLogHeader);
    checkCompiled(fragmentShader, fragmentShaderLogHeader);

    glAttachShader(fontProgram, vertexShader);
    glAttachShader(fontProgram, fragmentShader);
    glLinkProgram(fontProgram);
    glUseProgram(fontProgram);
    // A name the linked program lacks gives -1, a location the glUniform calls ignore.
    locMatrixModelViewProjection = glGetUniformLocation(fontProgram, "matrixModelViewProjection");
    locMaterialDiffuse = glGetUniformLocation(fontProgram, "materialDiffuse");
    locMap0 = glGetUniformLocation(fontProgram, "map0");
    glUseProgram(0);
    // Only marks the shaders: they stay attached and go when the program is deleted.
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);

    if (programLinked(fontProgram)) {
        return true;
    }
    // Comes after the logs of the two stages. fontProgram stays nonzero, so release still deletes
    // it and only then can another initialize build a new one.
    report(programLogText(fontProgram));
    return false;
}

void FontRenderer::createQuadObjects() {
    if (quadVao == 0) {
        glGenVertexArrays(1, &quadVao);
    }
    // The vertex array records the attribute setup below, together with the buffer bound at each
    // glVertexAttribPointer call. Both must therefore be bound first; draws then need only the
    // vertex array for their input.
    glBindVertexArray(quadVao);
    if (quadVbo == 0) {
        glGenBuffers(1, &quadVbo);
    }
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quadScratch), quadScratch, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    // Attributes 0 and 1 match the layout locations in the vertex stage: three position floats at
    // byte 0, two texture floats at byte 12.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, quadStride, reinterpret_cast<void*>(0));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, quadStride,
                          reinterpret_cast<void*>(3 * sizeof(float)));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void FontRenderer::createAtlasTexture(const FontAtlas& page) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // No mipmaps are uploaded, and GL's default minifying filter needs them: left at the default,
    // the texture would be incomplete and its glyphs would not show.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Rows of the compiled-in atlas are 256 bytes, so the unpack alignment of 4 fits them;
    // a caller's rows may have any length and get an alignment of 1 for their upload.
    const bool packedRows = page.width * page.channels % 4 != 0;
    GLint alignment = 4;
    // A one-channel page 101 texels wide has 101 % 4 = 1: at an alignment of 4, GL would step 104
    // bytes per row, skewing the image and reading past its end. RGBA rows are multiples of 4 and
    // never come here. The caller's alignment is put back after the upload.
    if (packedRows) {
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }
    if (page.channels == 1) {
        uploadCoverageTexture(api, page.width, page.height, page.pixels);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, page.width, page.height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, page.pixels);
    }
    if (packedRows) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    pageTextures.push_back(texture);
}

void FontRenderer::releaseTexturesAndTables() {
    // With no textures there is no GL call, so this also runs without a context.
    if (!pageTextures.empty()) {
        glDeleteTextures(static_cast<GLsizei>(pageTextures.size()), pageTextures.data());
    }
    pageTextures.clear();
    tables.kerningPairs.clear();
    tables.glyphs.clear();
}

// The reference stays valid while later lookups insert records, since std::map does not move its
// elements. It ends with the next releaseTexturesAndTables, unless it is to noGlyph.
const Glyph& FontRenderer::lookUpGlyph(std::int32_t id) {
    if (textEncoding == TextEncoding::latin1) {
        return tables.glyphs[id];
    }
    const auto found = tables.glyphs.find(id);
    return found != tables.glyphs.end() ? found->second : noGlyph;
}

int FontRenderer::lookUpKerning(std::int32_t previous, std::int32_t id) {
    if (textEncoding == TextEncoding::latin1) {
        return tables.kerningPairs[KerningKey(previous, id)];
    }
    const auto found = tables.kerningPairs.find(KerningKey(previous, id));
    return found != tables.kerningPairs.end() ? found->second : 0;
}

int FontRenderer::drawString(float x, float y, const char* text) {
    if (text == nullptr || pageTextures.empty()) {
        return 0;
    }
    // std::trunc rather than an integer cast: no undefined result for huge or non-finite x, y.
    Mat4 model;
    // Each call premultiplies, so a glyph is turned about the pen origin, then scaled, then moved.
    // With no rotation, a scale of 2 and x = 10.4, the origin snaps to trunc(10.9) = 10 and a
    // point at 3 lands on 2 * 3 + 10 = 16.
    model.rotate(angle, 0, 0, 1);
    model.scale(scaleX, scaleY, 1);
    model.translate(std::trunc(x + 0.5f), std::trunc(y + 0.5f), 0);
    if (batching) {
        // Kept quads share one colour and one matrix, so they must be drawn with the old values
        // before the lines below overwrite them.
        if (!batchQuads.empty() && !batchMatches()) {
            drawBatch();
        }
        std::copy(color, color + 4, batchColor);
        batchViewProjection = viewProjection;
    } else {
        // Here the model goes into the shader's matrix and the quads stay in glyph units; in a
        // batch placeQuad applies it instead. Applying it in both places would transform the
        // glyphs twice.
        beginDraw(viewProjection * model, color);
    }

    // 64 bits and a saturated result: no overflow however long the text.
    std::int64_t pen = 0;
    // The first character is looked up as a pair with 0.
    std::int32_t previous = 0;
    const std::string_view characters(text);
    for (std::size_t position = 0; position < characters.size();) {
        // The loop header has no step: nextCharacter moves position on.
        const std::int32_t id = nextCharacter(characters, position, textEncoding);
        const Glyph& glyph = lookUpGlyph(id);
        int kerning = lookUpKerning(previous, id);

        // Only page 0 exists; a glyph naming another page is not drawn but still advances.
        if (glyph.page >= 0 && static_cast<std::size_t>(glyph.page) < pageTextures.size()) {
            // With pen 20, kerning -1, xoffset 2 and width 8 the quad runs from 21 to 29. With
            // base 26, yoffset 6 and height 18 its top is 20 and its bottom 2: yoffset counts down
            // from the line's top, while y here counts up from the baseline.
            const std::int64_t left = pen + kerning + glyph.xoffset;
            const std::int64_t right = left + glyph.width;
            const int top = tables.base - glyph.yoffset;
            const int bottom = top - glyph.height;
            // Strip order: upper left, lower left, upper right, lower right. Another order would
            // fold the two triangles over each other.
            setQuadVertex(0, float(left), float(top), glyph.texLeft, glyph.texTop);
            setQuadVertex(1, float(left), float(bottom), glyph.texLeft, glyph.texBottom);
            setQuadVertex(2, float(right), float(top), glyph.texRight, glyph.texTop);
            setQuadVertex(3, float(right), float(bottom), glyph.texRight, glyph.texBottom);

            const GLuint texture = pageTextures[glyph.page];
            if (batching) {
                // The batch has one texture, so a glyph from another page first draws what is
                // kept, which also preserves the drawing order.
                if (!batchQuads.empty() && texture != batchTexture) {
                    drawBatch();
                }
                batchTexture = texture;
                placeQuad(model, batchQuads);
            } else {
                drawQuad(quadVbo, quadScratch, texture, quadBatch);
            }
        }

        // Kept in unscaled units, because the model scales the quads; the scale enters the
        // returned width only at the end. From pen 20, kerning -1 and xadvance 10 give 29.
        pen += kerning + glyph.xadvance;
        previous = id;
    }

    if (!batching) {
        endDraw();
    }
    return scaledWidth(pen, scaleX);
}

// The state every draw sets before its quads and what it leaves after them.
void FontRenderer::beginDraw(const Mat4& matrixModelViewProjection, const float* colour) {
    glUseProgram(fontProgram);
    // map0 is set to unit 0 below, so the glyph textures have to be bound there.
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUniformMatrix4fv(locMatrixModelViewProjection, 1, GL_FALSE, matrixModelViewProjection.m);
    glUniform4fv(locMaterialDiffuse, 1, colour);
    glUniform1i(locMap0, 0);
    glBindVertexArray(quadVao);
}

void FontRenderer::endDraw() {
    // Must precede the unbinding: quads that drawQuad has held back in quadBatch still need this
    // program, vertex array and texture unit.
    finishQuads(quadBatch);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    glUseProgram(0);
}

void FontRenderer::beginBatch() {
    batching = true;
}

void FontRenderer::endBatch() {
    // Glyphs still kept are drawn here; with none kept, this makes no GL call.
    drawBatch();
    batching = false;
}

// Compares exactly: the smallest change in colour or matrix starts a new pass, and a NaN never
// matches, not even itself.
bool FontRenderer::batchMatches() const {
    return std::equal(color, color + 4, batchColor) &&
           std::equal(viewProjection.m, viewProjection.m + 16, batchViewProjection.m);
}

// The kept glyphs through drawString's steps, with the view-projection alone as the matrix.
void FontRenderer::drawBatch() {
    if (batchQuads.empty()) {
        return;
    }
    beginDraw(batchViewProjection, batchColor);
    for (std::size_t quad = 0; quad < batchQuads.size(); quad += quadFloats) {
        drawQuad(quadVbo, batchQuads.data() + quad, batchTexture, quadBatch);
    }
    endDraw();
    // clear keeps the vector's capacity, so later batches can fill it without allocating again.
    batchQuads.clear();
}

int FontRenderer::measureString(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    // Unlike drawString this does not ask for textures, since widths come from the tables alone.
    if (textEncoding == TextEncoding::latin1) {
        return scaledWidth(tables.measureAdvance(text), scaleX);
    }
    return measureText(tables, text, textEncoding, scaleX);
}

// Takes effect with the next drawString. Glyphs already kept in a batch hold their own colour in
// batchColor.
void FontRenderer::setTextColor(float r, float g, float b, float a) {
    color[0] = r;
    color[1] = g;
    color[2] = b;
    color[3] = a;
}

void FontRenderer::setViewProjection(const Mat4& matrix) {
    // Kept glyphs are still drawn with batchViewProjection, so changing the matrix in the middle
    // of a batch does not move them.
    viewProjection = matrix;
}

}  // namespace spheres
