/*
 * Reads compile and link results and info logs from GL and turns the logs into text. The print
 * functions write what the text functions return, so printed and returned logs have the same form.
 * Nothing here compiles or links; callers do that first.
 */
#include <spheres/gl/Shader.h>

#include <epoxy/gl.h>

#include <algorithm>
#include <iostream>
#include <string>

namespace spheres {

const char* const vertexShaderLogHeader = "===== Vertex Shader Log =====\n";
const char* const fragmentShaderLogHeader = "===== Fragment Shader Log =====\n";

namespace {

constexpr GLsizei logBufferSize = 2048;

}  // namespace

bool shaderCompiled(GLuint shader) {
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    return status == GL_TRUE;
}

bool programLinked(GLuint program) {
    GLint status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    return status == GL_TRUE;
}

std::string shaderLogText(GLuint shader, const char* header, GLsizei available) {
    char log[logBufferSize] = {};
    // A negative size is raised to 0; the zero-filled buffer then stays empty and the text is the
    // header and a newline.
    glGetShaderInfoLog(shader, std::clamp<GLsizei>(available, 0, logBufferSize), nullptr, log);
    return std::string(header) + log + "\n";
}

std::string programLogText(GLuint program) {
    char log[logBufferSize] = {};
    glGetProgramInfoLog(program, logBufferSize, nullptr, log);
    return std::string("===== GLSL Program Log =====\n") + log + "\n";
}

void printShaderLog(GLuint shader, const char* header, GLsizei available) {
    std::cout << shaderLogText(shader, header, available) << std::flush;
}

void printProgramLog(GLuint program) {
    std::cout << programLogText(program) << std::flush;
}

}  // namespace spheres
