#pragma once

// The one program that draws all three spheres: per-fragment Phong lighting in eye space with an
// optional texture on the ambient and diffuse terms. The sources start after the GLSL prelude
// (see spheres/gl/Shader.h).
extern const char* const lightingVertexShaderSource;
extern const char* const lightingFragmentShaderSource;

// Builds the program from the built-in sources into app.lightingProgram, stores its sixteen
// locations and sets the fixed light and material values. Returns false when it did not link,
// after printing the logs. No program is current afterwards.
bool createLightingProgram();

// The same with other sources; lets a test feed a broken shader.
bool createLightingProgram(const char* vertexSource, const char* fragmentSource);
