#pragma once

#include <spheres/gl/Dialect.h>

// The one program that draws all three spheres: per-fragment Phong lighting in eye space with an
// optional texture on the ambient and diffuse terms.

// Each stage's source as one NUL-terminated string: GLSL 3.30 ("#version 330") for desktop
// OpenGL, GLSL ES 3.00 for ES, the web build's.
const char* lightingVertexShaderSource(spheres::GlApi api = spheres::builtApi);
const char* lightingFragmentShaderSource(spheres::GlApi api = spheres::builtApi);

// Builds the program from the built-in sources into app.lightingProgram, stores its sixteen
// locations and sets the fixed light and material values. Returns false when it did not link,
// after printing the logs. No program is current afterwards; both shaders are flagged for
// deletion and live on while attached.
bool createLightingProgram();

// The same with other sources; lets a test feed a broken shader or the ES ones.
bool createLightingProgram(const char* vertexSource, const char* fragmentSource);
