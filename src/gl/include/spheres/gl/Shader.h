#pragma once

// What the GLSL programs of the project share: the status checks, and printing a failed
// stage's or program's info log. Each program builds itself in its own order.
//
// A log is read into a buffer of 2048 bytes (a longer one is cut to 2047 characters) and
// printed to standard output after its header, ending its line, flushed. All functions need a
// current context.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include <spheres/gl/GlExport.h>

namespace spheres {

// "===== Vertex Shader Log =====\n" and "===== Fragment Shader Log =====\n".
SPHERES_GL_EXPORT extern const char* const vertexShaderLogHeader;
SPHERES_GL_EXPORT extern const char* const fragmentShaderLogHeader;

SPHERES_GL_EXPORT bool shaderCompiled(std::uint32_t shader);
SPHERES_GL_EXPORT bool programLinked(std::uint32_t program);

// `available` bytes of the log are read at most (the buffer's size when larger).
SPHERES_GL_EXPORT void printShaderLog(std::uint32_t shader, const char* header,
                                      std::int32_t available = 2048);
// Under "===== GLSL Program Log =====".
SPHERES_GL_EXPORT void printProgramLog(std::uint32_t program);
// What the two print, as one text ending in its newline, for a caller that reports it
// elsewhere.
SPHERES_GL_EXPORT std::string shaderLogText(std::uint32_t shader, const char* header,
                                            std::int32_t available = 2048);
SPHERES_GL_EXPORT std::string programLogText(std::uint32_t program);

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
