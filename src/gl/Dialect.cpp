#include <spheres/gl/Dialect.h>

#include <cstddef>

namespace spheres {

namespace {

// The edges of the triangles in `corners` (three indices each), uploaded into the scratch
// element buffer, bound to the bound vertex array for the draw, and drawn as lines; the
// array's own element buffer is bound again afterwards.
void drawEdges(const GLuint* corners, std::size_t count, EdgeScratch& scratch) {
    std::vector<GLuint>& edges = scratch.edges;
    edges.clear();
    for (std::size_t i = 0; i + 2 < count; i += 3) {
        const GLuint a = corners[i];
        const GLuint b = corners[i + 1];
        const GLuint c = corners[i + 2];
        edges.insert(edges.end(), {a, b, b, c, c, a});
    }
    GLint previous = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &previous);
    if (scratch.buffer == 0) {
        glGenBuffers(1, &scratch.buffer);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, scratch.buffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(edges.size() * sizeof(GLuint)),
                 edges.data(), GL_STREAM_DRAW);
    glDrawElements(GL_LINES, static_cast<GLsizei>(edges.size()), GL_UNSIGNED_INT, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(previous));
}

}  // namespace

#ifdef __EMSCRIPTEN__

namespace {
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

void drawTriangleElements(GLsizei count, const GLuint* indices, EdgeScratch& scratch) {
    drawTriangleElementsAs(currentMode, count, indices, scratch);
}

void drawTriangleStrip(GLsizei count, EdgeScratch& scratch) {
    drawTriangleStripAs(currentMode, count, scratch);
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

void drawTriangleElements(GLsizei count, const GLuint* /*indices*/, EdgeScratch& /*scratch*/) {
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
}

void drawTriangleStrip(GLsizei count, EdgeScratch& /*scratch*/) {
    glDrawArrays(GL_TRIANGLE_STRIP, 0, count);
}

#endif

void releaseEdgeScratch(EdgeScratch& scratch) {
    if (scratch.buffer != 0) {
        glDeleteBuffers(1, &scratch.buffer);
    }
    scratch.buffer = 0;
    scratch.edges = std::vector<GLuint>();
}

void drawTriangleElementsAs(PolygonMode mode, GLsizei count, const GLuint* indices,
                            EdgeScratch& scratch) {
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

}  // namespace spheres
