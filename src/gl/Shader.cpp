#include <spheres/gl/Shader.h>

#include <iostream>

namespace spheres {

const char* glslPrelude() {
    // ES fragment shaders have no default float precision.
    const char* const es = "#version 300 es\nprecision highp float;\n";
#ifdef __EMSCRIPTEN__
    return es;
#else
    return epoxy_is_desktop_gl() ? "#version 330 core\n" : es;
#endif
}

namespace {

constexpr int logBufferSize = 2048;

GLuint compileStage(GLenum stage, const char* source, const char* logHeader) {
    const GLuint shader = glCreateShader(stage);
    const char* const parts[2] = {glslPrelude(), source};
    glShaderSource(shader, 2, parts, nullptr);
    glCompileShader(shader);
    if (!shaderCompiled(shader)) {
        char log[logBufferSize] = {};
        glGetShaderInfoLog(shader, logBufferSize, nullptr, log);
        std::cout << logHeader << '\n' << log << std::endl;
    }
    return shader;
}

}  // namespace

ShaderProgram buildShaderProgram(const char* vertexSource, const char* fragmentSource) {
    const GLuint vertexShader =
        compileStage(GL_VERTEX_SHADER, vertexSource, "===== Vertex Shader Log =====");
    const GLuint fragmentShader =
        compileStage(GL_FRAGMENT_SHADER, fragmentSource, "===== Fragment Shader Log =====");

    ShaderProgram result;
    result.program = glCreateProgram();
    glAttachShader(result.program, vertexShader);
    glAttachShader(result.program, fragmentShader);
    glLinkProgram(result.program);
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);

    result.linked = programLinked(result.program);
    if (!result.linked) {
        char log[logBufferSize] = {};
        glGetProgramInfoLog(result.program, logBufferSize, nullptr, log);
        std::cout << "===== GLSL Program Log =====\n" << log << std::endl;
    }
    return result;
}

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

}  // namespace spheres
