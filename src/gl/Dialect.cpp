/*
 * Uploads and draws textures, indexed triangles, strips and textured quads, with one set of
 * definitions for Emscripten and another for the desktop. The Emscripten set keeps state:
 * setPolygonMode stores a mode that later draws read, and uploadTriangleIndices builds edges that
 * drawTriangleElements looks up by list address and count. Quads gather in a QuadBatch until the
 * buffer or texture changes, so a run of quads must end with finishQuads. TriangleEdges, QuadBatch
 * and the functions ending in As are compiled in both builds and do not read the stored mode.
 */
#include <spheres/gl/Dialect.h>

#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace spheres {

// The header spells GL's types as fixed-width integers; the definitions below use GL's names.
static_assert(std::is_same_v<GLuint, std::uint32_t> && std::is_same_v<GLsizei, std::int32_t> &&
              std::is_same_v<GLfloat, float> && sizeof(GLsizeiptr) == sizeof(std::ptrdiff_t));

namespace {

// The element buffer binding belongs to the bound vertex array, so code that swaps it for a moment
// reads it here first and binds it back; otherwise the next indexed triangle draw would read edge
// indices.
GLuint boundElementBuffer() {
    GLint bound = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
    return static_cast<GLuint>(bound);
}

// The three edges of each triangle in `corners` (three indices each), as pairs of indices.
void listEdges(const GLuint* corners, std::size_t count, std::vector<GLuint>& edges) {
    edges.clear();
    // Adding 2 to i, rather than subtracting it from the unsigned count, keeps counts of 0 and 1
    // from wrapping. Leftover corners are dropped: 7 corners give two triangles and 12 edge
    // indices.
    for (std::size_t i = 0; i + 2 < count; i += 3) {
        const GLuint a = corners[i];
        const GLuint b = corners[i + 1];
        const GLuint c = corners[i + 2];
        edges.insert(edges.end(), {a, b, b, c, c, a});
    }
}

// The edges of the triangles in `corners` (three indices each), uploaded into the scratch
// element buffer, bound to the bound vertex array for the draw, and drawn as lines; the
// array's own element buffer is bound again afterwards.
void drawEdges(const GLuint* corners, std::size_t count, EdgeScratch& scratch) {
    std::vector<GLuint>& edges = scratch.edges;
    listEdges(corners, count, edges);
    const GLuint previous = boundElementBuffer();
    if (scratch.buffer == 0) {
        glGenBuffers(1, &scratch.buffer);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, scratch.buffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(edges.size() * sizeof(GLuint)),
                 edges.data(), GL_STREAM_DRAW);
    glDrawElements(GL_LINES, static_cast<GLsizei>(edges.size()), GL_UNSIGNED_INT, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, previous);
}

}  // namespace

#ifdef __EMSCRIPTEN__

namespace {
// Shared by all scratches and batches. Quads still waiting are drawn in the mode set when
// finishQuads runs, not the one in force when they were added.
PolygonMode currentMode = PolygonMode::fill;
}

void setClearDepth(double depth) {
    glClearDepthf(static_cast<GLfloat>(depth));
}

void uploadGreyTexture(GLsizei width, GLsizei height, const void* pixels) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, width, height, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                 pixels);
}

// Only ES is built here.
void uploadCoverageTexture(GlApi /*api*/, GLsizei width, GLsizei height, const void* pixels) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
}

void setPolygonMode(PolygonMode mode) {
    currentMode = mode;
}

// Edges are kept per element buffer and found by list address. Uploading list A and then list B
// into buffer 5 rebuilds one entry; uploading A into buffer 6 afterwards adds a second.
void uploadTriangleIndices(std::ptrdiff_t bytes, const GLuint* indices, EdgeScratch& scratch) {
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, indices, GL_STATIC_DRAW);
    // One entry per element buffer; a list now in another buffer is no longer found by the old.
    const GLuint triangles = boundElementBuffer();
    UploadedEdges* entry = nullptr;
    for (UploadedEdges& uploaded : scratch.uploaded) {
        if (uploaded.edges.triangles() == triangles) {
            entry = &uploaded;
        } else if (uploaded.indices == indices) {
            uploaded.indices = nullptr;
        }
    }
    if (entry == nullptr) {
        scratch.uploaded.emplace_back();
        entry = &scratch.uploaded.back();
    }
    // A negative size cast to size_t would become a huge count, so it is taken as no corners; 36
    // bytes are 9 corners.
    const std::size_t count = bytes > 0 ? static_cast<std::size_t>(bytes) / sizeof(GLuint) : 0;
    entry->indices = indices;
    entry->count = static_cast<GLsizei>(count);
    entry->edges.build(triangles, indices, count);
}

void drawTriangleElements(GLsizei count, const GLuint* indices, EdgeScratch& scratch) {
    if (currentMode == PolygonMode::line) {
        for (const UploadedEdges& uploaded : scratch.uploaded) {
            // The count must match too, because the stored edges cover the whole list: after an
            // upload of 36 indices, a draw of 30 falls through and builds its edges for that draw.
            if (uploaded.indices == indices && uploaded.count == count) {
                uploaded.edges.draw();
                return;
            }
        }
    }
    drawTriangleElementsAs(currentMode, count, indices, scratch);
}

void drawTriangleStrip(GLsizei count, EdgeScratch& scratch) {
    drawTriangleStripAs(currentMode, count, scratch);
}

void drawQuad(GLuint buffer, const GLfloat* vertices, GLuint texture, QuadBatch& batch) {
    // The waiting quads are drawn before the pending names change, because finishQuads still needs
    // the old buffer and texture. With an empty batch it returns at once.
    if (buffer != batch.pendingBuffer || texture != batch.pendingTexture) {
        finishQuads(batch);
        batch.pendingBuffer = buffer;
        batch.pendingTexture = texture;
    }
    batch.add(vertices);
}

void finishQuads(QuadBatch& batch) {
    if (batch.empty()) {
        return;
    }
    glBindTexture(GL_TEXTURE_2D, batch.pendingTexture);
    batch.draw(currentMode, batch.pendingBuffer);
}

#else

void setClearDepth(double depth) {
    glClearDepth(depth);
}

void uploadGreyTexture(GLsizei width, GLsizei height, const void* pixels) {
    const GLint grey[] = {GL_RED, GL_RED, GL_RED, GL_ONE};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, grey);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
}

void uploadCoverageTexture(GlApi api, GLsizei width, GLsizei height, const void* pixels) {
    // Chosen by the argument and not by the build, so the ES upload can also run in a desktop
    // build.
    if (api == GlApi::desktop) {
        const GLint whiteWithCoverage[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, whiteWithCoverage);
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
}

void setPolygonMode(PolygonMode mode) {
    const GLenum glMode = mode == PolygonMode::fill   ? GL_FILL
                          : mode == PolygonMode::line ? GL_LINE
                                                      : GL_POINT;
    glPolygonMode(GL_FRONT_AND_BACK, glMode);
}

void uploadTriangleIndices(std::ptrdiff_t bytes, const GLuint* indices, EdgeScratch& /*scratch*/) {
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, indices, GL_STATIC_DRAW);
}

void drawTriangleElements(GLsizei count, const GLuint* /*indices*/, EdgeScratch& /*scratch*/) {
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
}

void drawTriangleStrip(GLsizei count, EdgeScratch& /*scratch*/) {
    glDrawArrays(GL_TRIANGLE_STRIP, 0, count);
}

void drawQuad(GLuint buffer, const GLfloat* vertices, GLuint texture, QuadBatch& /*batch*/) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, quadFloats * sizeof(GLfloat), vertices, GL_DYNAMIC_DRAW);
    glBindTexture(GL_TEXTURE_2D, texture);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void finishQuads(QuadBatch& /*batch*/) {}

#endif

// Zeroed names make the next use create new buffers and a second release delete nothing. Assigning
// a new vector gives the memory back, which clear() need not do.
void releaseEdgeScratch(EdgeScratch& scratch) {
    if (scratch.buffer != 0) {
        glDeleteBuffers(1, &scratch.buffer);
    }
    scratch.buffer = 0;
    scratch.edges = std::vector<GLuint>();
    for (UploadedEdges& uploaded : scratch.uploaded) {
        uploaded.edges.release();
    }
    scratch.uploaded.clear();
}

void drawTriangleElementsAs(PolygonMode mode, GLsizei count, const GLuint* indices,
                            EdgeScratch& scratch) {
    // Handled ahead of the switch because line mode casts the count to size_t, where -1 would
    // become a huge list length.
    if (count < 0) {
        // GL's own refusal: nothing drawn, GL_INVALID_VALUE.
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
        return;
    }
    switch (mode) {
        case PolygonMode::fill:
            glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
            break;
        case PolygonMode::line:
            // Edges come from the list in memory, while the fill and point draws read the bound
            // element buffer, so the two must hold the same indices.
            drawEdges(indices, static_cast<std::size_t>(count), scratch);
            break;
        case PolygonMode::point:
            glDrawElements(GL_POINTS, count, GL_UNSIGNED_INT, nullptr);
            break;
    }
}

void drawTriangleStripAs(PolygonMode mode, GLsizei count, EdgeScratch& scratch) {
    if (count < 0) {
        glDrawArrays(GL_TRIANGLE_STRIP, 0, count);
        return;
    }
    switch (mode) {
        case PolygonMode::fill:
            glDrawArrays(GL_TRIANGLE_STRIP, 0, count);
            break;
        case PolygonMode::line: {
            // Strip triangle i has the corners i, i + 1, i + 2.
            std::vector<GLuint> corners;
            // Four vertices give the corners 0, 1, 2, 1, 2, 3 and so 12 edge indices; counts below
            // 3 give none. The alternating winding of a strip can be ignored, as lines have no
            // front face.
            for (GLuint i = 0; i + 2 < static_cast<GLuint>(count); ++i) {
                corners.insert(corners.end(), {i, i + 1, i + 2});
            }
            drawEdges(corners.data(), corners.size(), scratch);
            break;
        }
        case PolygonMode::point:
            glDrawArrays(GL_POINTS, 0, count);
            break;
    }
}

// Creates the buffer on first use and refills it on later ones. The list stays in memory as a
// member because draw takes its index count from it.
void TriangleEdges::build(GLuint triangles, const GLuint* corners, std::size_t count) {
    listEdges(corners, count, edges);
    if (edgeBuffer == 0) {
        glGenBuffers(1, &edgeBuffer);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, edgeBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(edges.size() * sizeof(GLuint)),
                 edges.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, triangles);
    triangleBuffer = triangles;
}

void TriangleEdges::draw() const {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, edgeBuffer);
    glDrawElements(GL_LINES, static_cast<GLsizei>(edges.size()), GL_UNSIGNED_INT, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, triangleBuffer);
}

void TriangleEdges::release() {
    if (edgeBuffer != 0) {
        glDeleteBuffers(1, &edgeBuffer);
    }
    edgeBuffer = 0;
    triangleBuffer = 0;
    edges = std::vector<GLuint>();
}

void QuadBatch::add(const GLfloat* quad) {
    vertices.insert(vertices.end(), quad, quad + quadFloats);
}

// Both lists are rebuilt from quad 0. Quad 1 starts at vertex 4 and gets the triangles 4, 5, 6 and
// 6, 5, 7; a draw of fewer quads uses the front of the list.
void QuadBatch::growIndices(std::size_t quads) {
    // The strip's two triangles, (0, 1, 2) and (2, 1, 3) as GL orders a strip's second one, and
    // its line mode's six edges: those of (0, 1, 2), then those of (1, 2, 3).
    std::vector<GLuint> triangles;
    std::vector<GLuint> lines;
    triangles.reserve(quads * 6);
    lines.reserve(quads * 12);
    for (GLuint first = 0; first < quads * 4; first += 4) {
        const GLuint a = first;
        const GLuint b = first + 1;
        const GLuint c = first + 2;
        const GLuint d = first + 3;
        triangles.insert(triangles.end(), {a, b, c, c, b, d});
        lines.insert(lines.end(), {a, b, b, c, c, a, b, c, c, d, d, b});
    }
    if (triangleIndices == 0) {
        glGenBuffers(1, &triangleIndices);
        glGenBuffers(1, &lineIndices);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, lineIndices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(lines.size() * sizeof(GLuint)),
                 lines.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, triangleIndices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(triangles.size() * sizeof(GLuint)), triangles.data(),
                 GL_STATIC_DRAW);
    indexedQuads = quads;
}

void QuadBatch::draw(PolygonMode mode, GLuint buffer) {
    const std::size_t quads = vertices.size() / quadFloats;
    // Grown in steps, so a longer line now and then does not rebuild the lists each frame.
    if (quads > indexedQuads) {
        // At least 64 quads, otherwise double the need: 10 quads index 64, 65 quads index 130, and
        // then up to 130 need no rebuild.
        growIndices(quads < 64 ? 64 : quads * 2);
    }
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(GLfloat)),
                 vertices.data(), GL_DYNAMIC_DRAW);
    const auto count = static_cast<GLsizei>(quads);
    switch (mode) {
        case PolygonMode::fill:
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, triangleIndices);
            glDrawElements(GL_TRIANGLES, count * 6, GL_UNSIGNED_INT, nullptr);
            break;
        case PolygonMode::line:
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, lineIndices);
            glDrawElements(GL_LINES, count * 12, GL_UNSIGNED_INT, nullptr);
            break;
        case PolygonMode::point:
            glDrawArrays(GL_POINTS, 0, count * 4);
            break;
    }
    // Emptying here keeps the same quads from being drawn twice, and clear() keeps the capacity
    // for the next batch.
    vertices.clear();
}

// Quads still waiting are discarded, not drawn. Resetting indexedQuads makes the next draw build
// its index buffers again; a stale count would skip growIndices and bind buffer 0.
void QuadBatch::release() {
    if (triangleIndices != 0) {
        glDeleteBuffers(1, &triangleIndices);
        glDeleteBuffers(1, &lineIndices);
    }
    triangleIndices = 0;
    lineIndices = 0;
    indexedQuads = 0;
    vertices = std::vector<GLfloat>();
    pendingBuffer = 0;
    pendingTexture = 0;
}

}  // namespace spheres
