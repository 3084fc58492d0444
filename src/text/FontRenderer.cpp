#include <spheres/text/FontRenderer.h>

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <spheres/gl/Dialect.h>
#include <spheres/gl/Shader.h>
#include <spheres/text/EmbeddedFont.h>
#include <spheres/text/FontFile.h>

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

constexpr auto desktopVertexSource = joinLiterals("#version 330\n", vertexStage, vertexStageEnd);
constexpr auto desktopFragmentSource = joinLiterals("#version 330\n", fragmentStageStart,
                                                    "texture(map0, texCoord0)", fragmentStageEnd);
constexpr auto esVertexSource =
    joinLiterals(glslEsVersion, vertexStage, glslEsPointSize, vertexStageEnd);
constexpr auto esFragmentSource =
    joinLiterals(glslEsVersion, fragmentStageStart, glslEsCoverageSample, fragmentStageEnd);

constexpr int floatsPerVertex = 5;  // x, y, z, s, t
constexpr GLsizei quadStride = floatsPerVertex * sizeof(float);

// The one quad every glyph draw fills and uploads: four vertices as a triangle strip.
float quadScratch[quadFloats] = {};

// A stage that did not compile prints its log; the sequence goes on.
void checkCompiled(GLuint shader, const char* header) {
    if (shaderCompiled(shader)) {
        return;
    }
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    printShaderLog(shader, header, length);
}

// The scratch quad moved by `model` onto the end of `quads`: what the shader would make of it
// with the model in its matrix. The model is affine, so w stays 1.
void placeQuad(const Mat4& model, std::vector<float>& quads) {
    const float* m = model.m;
    for (int vertex = 0; vertex < 4; ++vertex) {
        const float* v = quadScratch + vertex * floatsPerVertex;
        quads.insert(quads.end(), {m[0] * v[0] + m[4] * v[1] + m[8] * v[2] + m[12],
                                   m[1] * v[0] + m[5] * v[1] + m[9] * v[2] + m[13],
                                   m[2] * v[0] + m[6] * v[1] + m[10] * v[2] + m[14], v[3], v[4]});
    }
}

void setQuadVertex(int index, float x, float y, float s, float t) {
    float* vertex = quadScratch + index * floatsPerVertex;
    vertex[0] = x;
    vertex[1] = y;
    vertex[2] = 0;
    vertex[3] = s;
    vertex[4] = t;
}

}  // namespace

FontRenderer::FontRenderer(GlApi glApi) : api(glApi) {}

void FontRenderer::release() {
    batching = false;
    batchQuads = std::vector<float>();
    releaseTexturesAndTables();
    quadBatch.release();
    glDeleteBuffers(1, &quadVbo);
    glDeleteVertexArrays(1, &quadVao);
    glDeleteProgram(fontProgram);
    quadVbo = 0;
    quadVao = 0;
    fontProgram = 0;
}

bool FontRenderer::initialize() {
    // A failed program has printed its logs; the tables and the atlas are still built.
    buildFontProgram();
    createQuadObjects();
    releaseTexturesAndTables();
    tables.readDescriptor(embeddedFontDescriptor);
    createAtlasTexture({tables.scaleW, tables.scaleH, 1, embeddedFontAtlas});
    tables.computeTexCoords();
    return true;
}

bool FontRenderer::initialize(const FontTables& font, const std::vector<FontAtlas>& pages) {
    for (const FontAtlas& page : pages) {
        const bool rgba = page.channels == 4 && api == GlApi::desktop;
        if (page.pixels == nullptr || page.width <= 0 || page.height <= 0 ||
            (page.channels != 1 && !rgba)) {
            return false;
        }
    }
    buildFontProgram();
    createQuadObjects();
    releaseTexturesAndTables();
    tables = font;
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
    locMatrixModelViewProjection = glGetUniformLocation(fontProgram, "matrixModelViewProjection");
    locMaterialDiffuse = glGetUniformLocation(fontProgram, "materialDiffuse");
    locMap0 = glGetUniformLocation(fontProgram, "map0");
    glUseProgram(0);
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);

    if (programLinked(fontProgram)) {
        return true;
    }
    printProgramLog(fontProgram);
    return false;
}

void FontRenderer::createQuadObjects() {
    if (quadVao == 0) {
        glGenVertexArrays(1, &quadVao);
    }
    glBindVertexArray(quadVao);
    if (quadVbo == 0) {
        glGenBuffers(1, &quadVbo);
    }
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quadScratch), quadScratch, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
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
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Rows of the compiled-in atlas are 256 bytes, so the unpack alignment of 4 fits them;
    // a caller's rows may have any length and get an alignment of 1 for their upload.
    const bool packedRows = page.width * page.channels % 4 != 0;
    GLint alignment = 4;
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
    if (!pageTextures.empty()) {
        glDeleteTextures(static_cast<GLsizei>(pageTextures.size()), pageTextures.data());
    }
    pageTextures.clear();
    tables.kerningPairs.clear();
    tables.glyphs.clear();
}

const Glyph& FontRenderer::lookUpGlyph(std::int16_t id) {
    return tables.glyphs[id];
}

std::int16_t FontRenderer::lookUpKerning(std::int16_t previous, std::int16_t id) {
    return tables.kerningPairs[KerningKey(previous, id)];
}

int FontRenderer::drawString(float x, float y, const char* text) {
    if (text == nullptr || pageTextures.empty()) {
        return 0;
    }
    // std::trunc rather than an integer cast: no undefined result for huge or non-finite x, y.
    Mat4 model;
    model.rotate(angle, 0, 0, 1);
    model.scale(scaleX, scaleY, 1);
    model.translate(std::trunc(x + 0.5f), std::trunc(y + 0.5f), 0);
    if (batching) {
        if (!batchQuads.empty() && !batchMatches()) {
            drawBatch();
        }
        std::copy(color, color + 4, batchColor);
        batchViewProjection = viewProjection;
    } else {
        beginDraw(viewProjection * model, color);
    }

    // 64 bits and a saturated result: no overflow however long the text.
    std::int64_t pen = 0;
    std::int16_t previous = 0;
    for (const char* cursor = text; *cursor != '\0'; ++cursor) {
        std::int16_t id = static_cast<unsigned char>(*cursor);
        const Glyph& glyph = lookUpGlyph(id);
        int kerning = lookUpKerning(previous, id);

        // Only page 0 exists; a glyph naming another page is not drawn but still advances.
        if (glyph.page >= 0 && static_cast<std::size_t>(glyph.page) < pageTextures.size()) {
            const std::int64_t left = pen + kerning + glyph.xoffset;
            const std::int64_t right = left + glyph.width;
            const int top = tables.base - glyph.yoffset;
            const int bottom = top - glyph.height;
            setQuadVertex(0, float(left), float(top), glyph.texLeft, glyph.texTop);
            setQuadVertex(1, float(left), float(bottom), glyph.texLeft, glyph.texBottom);
            setQuadVertex(2, float(right), float(top), glyph.texRight, glyph.texTop);
            setQuadVertex(3, float(right), float(bottom), glyph.texRight, glyph.texBottom);

            const GLuint texture = pageTextures[glyph.page];
            if (batching) {
                if (!batchQuads.empty() && texture != batchTexture) {
                    drawBatch();
                }
                batchTexture = texture;
                placeQuad(model, batchQuads);
            } else {
                drawQuad(quadVbo, quadScratch, texture, quadBatch);
            }
        }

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
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUniformMatrix4fv(locMatrixModelViewProjection, 1, GL_FALSE, matrixModelViewProjection.m);
    glUniform4fv(locMaterialDiffuse, 1, colour);
    glUniform1i(locMap0, 0);
    glBindVertexArray(quadVao);
}

void FontRenderer::endDraw() {
    finishQuads(quadBatch);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    glUseProgram(0);
}

void FontRenderer::beginBatch() {
    batching = true;
}

void FontRenderer::endBatch() {
    drawBatch();
    batching = false;
}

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
    batchQuads.clear();
}

int FontRenderer::measureString(const char* text) {
    return measureText(tables, text, scaleX);
}

void FontRenderer::setTextColor(float r, float g, float b, float a) {
    color[0] = r;
    color[1] = g;
    color[2] = b;
    color[3] = a;
}

void FontRenderer::setViewProjection(const Mat4& matrix) {
    viewProjection = matrix;
}

}  // namespace spheres
