#pragma once

// What the GLSL programs of the project share: the status checks, and printing a failed
// stage's or program's info log. Each program builds itself in its own order.
//
// A log is read into a buffer of 2048 bytes (a longer one is cut to 2047 characters) and
// printed to standard output after its header, ending its line, flushed. All functions need a
// current context.

#include <epoxy/gl.h>

#include <array>
#include <cstddef>

#include <spheres/gl/GlExport.h>

namespace spheres {

// "===== Vertex Shader Log =====\n" and "===== Fragment Shader Log =====\n".
SPHERES_GL_EXPORT extern const char* const vertexShaderLogHeader;
SPHERES_GL_EXPORT extern const char* const fragmentShaderLogHeader;

SPHERES_GL_EXPORT bool shaderCompiled(GLuint shader);
SPHERES_GL_EXPORT bool programLinked(GLuint program);

// `available` bytes of the log are read at most (the buffer's size when larger).
SPHERES_GL_EXPORT void printShaderLog(GLuint shader, const char* header, GLsizei available = 2048);
// Under "===== GLSL Program Log =====".
SPHERES_GL_EXPORT void printProgramLog(GLuint program);

// String literals joined at compile time into one NUL-terminated string, so that a source
// made of a version line and a body is still one string: joinLiterals("#version 330\n", body)
// with `body` a constexpr char array.
template <std::size_t... sizes>
constexpr std::array<char, (sizes + ...) - sizeof...(sizes) + 1> joinLiterals(
    const char (&... parts)[sizes]) {
    std::array<char, (sizes + ...) - sizeof...(sizes) + 1> joined{};
    std::size_t at = 0;
    auto append = [&joined, &at](const char* part, std::size_t size) {
        for (std::size_t i = 0; i + 1 < size; ++i) {
            joined[at++] = part[i];
        }
    };
    (append(parts, sizes), ...);
    return joined;
}

}  // namespace spheres
