#pragma once

// Building GLSL programs, shared by every program of the project.
//
// Sources are given without a #version line: each stage is compiled from glslPrelude() followed
// by its source, so that another GLSL dialect changes only the prelude. Line numbers in the
// logs count the prelude's lines too.
//
// Failures are printed to standard output, each log after its header line and ending its line:
// "===== Vertex Shader Log =====", "===== Fragment Shader Log =====" for a stage that did not
// compile, "===== GLSL Program Log =====" for a program that did not link. Successes print
// nothing. All functions need a current context; GL names are owned by the caller.

#include <epoxy/gl.h>

#include <spheres/gl/GlExport.h>

namespace spheres {

// The text every stage starts with: the GLSL version (and, for GLSL ES, default precisions).
// GLSL 3.30 core on the desktop, GLSL ES 3.00 in the web build and in any OpenGL ES context
// that the desktop tests make to check the same sources.
SPHERES_GL_EXPORT const char* glslPrelude();

struct ShaderProgram {
    GLuint program = 0;  // kept even when it did not link, so that its log can be read
    bool linked = false;
};

// Compiles both stages and links them into a new program, even after a failed compile (which
// prints the program's log as well). The shaders are flagged for deletion: they live on while
// attached. Leaves the current program unchanged.
SPHERES_GL_EXPORT ShaderProgram buildShaderProgram(const char* vertexSource,
                                                   const char* fragmentSource);

SPHERES_GL_EXPORT bool shaderCompiled(GLuint shader);
SPHERES_GL_EXPORT bool programLinked(GLuint program);

}  // namespace spheres
