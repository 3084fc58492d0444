// A program that loads GL with glad: its header first, then every public header of spheres.
#include <glad/glad.h>

#include <spheres/font/FontFile.h>
#include <spheres/gl/Dialect.h>
#include <spheres/gl/Shader.h>
#include <spheres/text/FontRenderer.h>

GLuint gladProgram(const spheres::FontRenderer& renderer) {
    return renderer.getFontProgram();
}
