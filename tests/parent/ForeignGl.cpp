// A program's own GL headers first: GLFW's with the system GL header it pulls in, then that
// header again, then every public header of spheres. None of them may include a loader or GL
// header of its own, which would refuse to come after these.
#include <GLFW/glfw3.h>
// GLFW without GLFW_INCLUDE_NONE has included it already; a program may still name it.
#include <GL/gl.h>

#include <spheres/font/EmbeddedFont.h>
#include <spheres/font/FontDescriptor.h>
#include <spheres/font/FontFile.h>
#include <spheres/geometry/Sphere.h>
#include <spheres/gl/Dialect.h>
#include <spheres/gl/Shader.h>
#include <spheres/image/BmpReader.h>
#include <spheres/image/BmpRgba.h>
#include <spheres/math/Mat4.h>
#include <spheres/text/FontFile.h>
#include <spheres/text/FontRenderer.h>

// GL's names and spheres' integers are one type, so values pass between them unconverted.
GLuint foreignGlTexture(const spheres::FontRenderer& renderer) {
    return renderer.getPageTextures().empty() ? 0 : renderer.getPageTextures()[0];
}
