#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <spheres/gl/GlExport.h>

namespace spheres {

// Desktop OpenGL 3.3 core and OpenGL ES 3.0 (WebGL 2, the web build) differ in a few calls
// and in their GLSL. This is the one place of the GL code that knows which of the two is
// built; what ES does instead is compiled on both, so that the desktop tests can check it in
// Mesa's ES context and against the desktop's own calls.
//
// No GL header here: GL names and sizes are the fixed-width integers GLuint, GLsizei and
// GLsizeiptr are, so that a program may include its own loader (glad, GLEW) or <GL/gl.h>
// before or after this header. Dialect.cpp resolves the calls through libepoxy.

enum class GlApi { desktop, es };

#ifdef __EMSCRIPTEN__
constexpr GlApi builtApi = GlApi::es;
#else
constexpr GlApi builtApi = GlApi::desktop;
#endif

// GLSL ES 3.00 where a desktop source begins with "#version 330\n": ES fragment shaders have no
// default float precision.
constexpr char glslEsVersion[] = "#version 300 es\nprecision highp float;\n";
// The last statement of an ES vertex stage that may draw points: ES points have no size
// unless the stage writes one (the desktop's are 1).
constexpr char glslEsPointSize[] = "    gl_PointSize = 1.0;\n";
// How an ES shader samples the coverage texture map0 (uploadCoverageTexture) at texCoord0:
// WebGL has no swizzle, so the shader makes the white texel with the coverage as alpha itself.
constexpr char glslEsCoverageSample[] = "vec4(1.0, 1.0, 1.0, texture(map0, texCoord0).r)";

// glClearDepth on the desktop; ES only has the float form.
SPHERES_GL_EXPORT void setClearDepth(double depth);

// One-channel pixels as a grey texture, (v, v, v, 1) when sampled: a red texture swizzled on
// the desktop, luminance on ES (WebGL has no swizzle). Uploads level 0 of the bound 2D
// texture.
SPHERES_GL_EXPORT void uploadGreyTexture(std::int32_t width, std::int32_t height,
                                         const void* pixels);

// One byte of coverage per texel into level 0 of the bound 2D texture, as a red texture. On
// the desktop it is swizzled to read as white with the coverage as alpha (red, green and blue
// one, alpha red); ES shaders read it as glslEsCoverageSample does instead.
SPHERES_GL_EXPORT void uploadCoverageTexture(GlApi api, std::int32_t width, std::int32_t height,
                                             const void* pixels);

enum class PolygonMode { fill, line, point };

// glPolygonMode for both faces. ES has none: there the two draws below show the edges or the
// corners of the triangles themselves.
SPHERES_GL_EXPORT void setPolygonMode(PolygonMode mode);

// What ES draws the edges of the triangles from in line mode: the list and an element buffer.
// The buffer is an object of the context it was made in, so the scratch belongs to one caller
// in one context; releaseEdgeScratch deletes it with that context current.
// The edges of a list of triangles, as GL_LINES in an element buffer of their own: each
// triangle's three (a shared edge twice), in the order the desktop's line mode draws them.
class SPHERES_GL_EXPORT TriangleEdges {
public:
    // Builds them from `count` corners and uploads them; `triangleBuffer` is the element buffer
    // that holds the triangles themselves. Needs the vertex array the edges are drawn with to be
    // bound (its element binding ends on `triangleBuffer`).
    void build(std::uint32_t triangleBuffer, const std::uint32_t* corners, std::size_t count);
    // Draws them from the bound vertex array, then binds the triangles' element buffer again.
    void draw() const;
    std::uint32_t triangles() const { return triangleBuffer; }
    void release();

private:
    std::vector<std::uint32_t> edges;
    std::uint32_t edgeBuffer = 0;
    std::uint32_t triangleBuffer = 0;
};

// Edges that ES built when triangles were uploaded (uploadTriangleIndices), by the index list
// they came from.
struct UploadedEdges {
    const std::uint32_t* indices = nullptr;
    std::int32_t count = 0;
    TriangleEdges edges;
};

struct EdgeScratch {
    std::vector<std::uint32_t> edges;
    std::uint32_t buffer = 0;
    std::vector<UploadedEdges> uploaded;
};
SPHERES_GL_EXPORT void releaseEdgeScratch(EdgeScratch& scratch);

// Uploads `indices`, unsigned 32-bit triangle corners, into the bound element buffer (usage
// static-draw). ES also builds the triangles' edges into `scratch` here for its line mode, once
// per upload rather than for every draw of every frame.
SPHERES_GL_EXPORT void uploadTriangleIndices(std::ptrdiff_t bytes, const std::uint32_t* indices,
                                             EdgeScratch& scratch);

// Triangles of the bound vertex array, with its element buffer of unsigned 32-bit indices;
// `indices` is the same list in memory. In line mode ES draws the edges built when the list
// was uploaded with the same scratch, or builds them now for a list it was not given there.
SPHERES_GL_EXPORT void drawTriangleElements(std::int32_t count, const std::uint32_t* indices,
                                            EdgeScratch& scratch);

// The first `count` vertices of the bound vertex array as a triangle strip.
SPHERES_GL_EXPORT void drawTriangleStrip(std::int32_t count, EdgeScratch& scratch);

constexpr int quadFloats = 20;  // four vertices of x, y, z, s, t, in triangle-strip order

// Quads (quadFloats each) collected and drawn from one buffer with one draw call: what ES
// makes of drawQuad. The pixels are those of one strip per quad in each mode (drawn as
// drawTriangleStripAs does), as the same triangles, lines or points in the same order.
class SPHERES_GL_EXPORT QuadBatch {
public:
    void add(const float* vertices);
    bool empty() const { return vertices.empty(); }
    // Re-specifies `buffer`, the array buffer of the bound vertex array, with the quads and
    // draws them as `mode`, with index buffers of its own that it binds to the vertex array;
    // then empties the batch.
    void draw(PolygonMode mode, std::uint32_t buffer);
    // Deletes its buffers, with the context they were made in current.
    void release();

    // What drawQuad has collected: the buffer and texture the quads are for.
    std::uint32_t pendingBuffer = 0;
    std::uint32_t pendingTexture = 0;

private:
    void growIndices(std::size_t quads);

    std::vector<float> vertices;
    std::uint32_t triangleIndices = 0;
    std::uint32_t lineIndices = 0;
    std::size_t indexedQuads = 0;
};

// A textured quad from `buffer`, the array buffer of the bound vertex array. The desktop
// re-specifies the buffer with the quad, binds the texture and draws it as a strip at once; ES
// collects the quads in `batch` and finishQuads draws them with one upload and one draw call,
// since each crossing into WebGL costs more than drawing a glyph. Until finishQuads the
// quads' vertices may not be in the buffer.
SPHERES_GL_EXPORT void drawQuad(std::uint32_t buffer, const float* vertices, std::uint32_t texture,
                                QuadBatch& batch);
SPHERES_GL_EXPORT void finishQuads(QuadBatch& batch);

// What ES draws in place of a polygon mode. Triangles as GL_LINES over each one's three edges
// (a shared edge twice, as the desktop draws it) or as GL_POINTS on each corner. A negative
// count draws nothing and leaves GL_INVALID_VALUE, as the desktop's draw calls do.
SPHERES_GL_EXPORT void drawTriangleElementsAs(PolygonMode mode, std::int32_t count,
                                              const std::uint32_t* indices, EdgeScratch& scratch);
SPHERES_GL_EXPORT void drawTriangleStripAs(PolygonMode mode, std::int32_t count,
                                           EdgeScratch& scratch);

}  // namespace spheres
