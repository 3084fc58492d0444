/*
 * Reads the compile and link results of GL shaders and programs and prints their info logs to
 * standard output.
 */
#include <spheres/gl/Shader.h>

#include <algorithm>
#include <iostream>

namespace spheres {

const char* const vertexShaderLogHeader = "===== Vertex Shader Log =====\n";
const char* const fragmentShaderLogHeader = "===== Fragment Shader Log =====\n";

namespace {

constexpr GLsizei logBufferSize = 2048;

}  // namespace

bool shaderCompiled(GLuint shader) {
    // Stays GL_FALSE if the query fails, so an invalid name counts as not compiled.
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    return status == GL_TRUE;
}

bool programLinked(GLuint program) {
    GLint status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    return status == GL_TRUE;
}

void printShaderLog(GLuint shader, const char* header, GLsizei available) {
    char log[logBufferSize] = {};
    // GL never writes past the array: 3000 becomes 2048, terminator included, and a negative size
    // becomes 0, which prints only the header.
    glGetShaderInfoLog(shader, std::clamp<GLsizei>(available, 0, logBufferSize), nullptr, log);
    std::cout << header << log << std::endl;
}

void printProgramLog(GLuint program) {
    char log[logBufferSize] = {};
    glGetProgramInfoLog(program, logBufferSize, nullptr, log);
    std::cout << "===== GLSL Program Log =====\n" << log << std::endl;
}

}  // namespace spheres
