#pragma once

#include <epoxy/gl.h>

#include <spheres/gl/GlExport.h>

namespace spheres {

// Desktop OpenGL 3.3 core and OpenGL ES 3.0 (WebGL 2, the web build) differ in a few calls.
// Of the GL code, these and glslPrelude (Shader.h) are the only places that know which of the
// two is built.

// glClearDepth on the desktop; ES only has the float form.
SPHERES_GL_EXPORT void setClearDepth(double depth);

// One-channel pixels as a grey texture, (v, v, v, 1) when sampled: a red texture swizzled on
// the desktop, luminance on ES (WebGL has no swizzle). Uploads level 0 of the bound 2D
// texture.
SPHERES_GL_EXPORT void uploadGreyTexture(GLsizei width, GLsizei height, const void* pixels);

enum class PolygonMode { fill, line, point };

// glPolygonMode for both faces. ES has none: there the two draws below show the edges or the
// corners of the triangles themselves.
SPHERES_GL_EXPORT void setPolygonMode(PolygonMode mode);

// Triangles of the bound vertex array, with its element buffer of unsigned 32-bit indices;
// `indices` is the same list in memory, from which ES builds the edges in line mode.
SPHERES_GL_EXPORT void drawTriangleElements(GLsizei count, const GLuint* indices);

// The first `count` vertices of the bound vertex array as a triangle strip.
SPHERES_GL_EXPORT void drawTriangleStrip(GLsizei count);

// What ES draws in place of a polygon mode, compiled on both so that the desktop tests can
// compare it with the real one. Triangles as GL_LINES over each one's three edges (a shared
// edge twice, as the desktop draws it) or as GL_POINTS on each corner.
SPHERES_GL_EXPORT void drawTriangleElementsAs(PolygonMode mode, GLsizei count,
                                              const GLuint* indices);
SPHERES_GL_EXPORT void drawTriangleStripAs(PolygonMode mode, GLsizei count);

}  // namespace spheres
