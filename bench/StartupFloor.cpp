// The least a program of the demo's kind must do before its first frame: open the same window,
// compile two small programs, upload a 2048 x 1024 RGB texture with mipmaps, draw once, swap.
// Prints "STEPS total=ns" measured from the launch time given as the first argument.
// Usage: startup_floor LAUNCH_NS

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <epoxy/gl.h>
// epoxy must come before GLFW so that GLFW does not pull in the system GL header.
#include <GLFW/glfw3.h>
#include <spheres/platform/ContextHints.h>

#include "Clock.h"

using namespace spheres;

namespace {

const char* const vertexSource = R"(#version 330
layout(location = 0) in vec2 position;
out vec2 texCoord;
void main() { texCoord = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }
)";
const char* const fragmentSource = R"(#version 330
uniform sampler2D map0;
in vec2 texCoord;
out vec4 fragColor;
void main() { fragColor = texture(map0, texCoord); }
)";

GLuint buildProgram() {
    GLuint vertexShader = glCreateShader(GL_VERTEX_SHADER);
    GLuint fragmentShader = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(vertexShader, 1, &vertexSource, nullptr);
    glShaderSource(fragmentShader, 1, &fragmentSource, nullptr);
    glCompileShader(vertexShader);
    glCompileShader(fragmentShader);
    GLuint program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
    return program;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: startup_floor LAUNCH_NS\n");
        return 1;
    }
    const long long launch = std::atoll(argv[1]);
    glfwInit();
    requestCoreContextHints();
    GLFWwindow* window = glfwCreateWindow(1500, 500, argv[0], nullptr, nullptr);
    if (window == nullptr) {
        return 1;
    }
    glfwMakeContextCurrent(window);

    // Two programs, as the demo has: lighting and text.
    const GLuint program = buildProgram();
    const GLuint secondProgram = buildProgram();

    std::vector<unsigned char> image(2048 * 1024 * 3, 0x80);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 2048, 1024, 0, GL_RGB, GL_UNSIGNED_BYTE, image.data());
    glGenerateMipmap(GL_TEXTURE_2D);

    const float triangle[] = {-1, -1, 3, -1, -1, 3};
    GLuint vao = 0;
    GLuint vbo = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(triangle), triangle, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);

    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(program);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glfwSwapBuffers(window);
    glFinish();
    const long long end = nowNanoseconds();
    std::printf("STEPS total=%lld program=%u,%u\n", end - launch, program, secondProgram);
    std::fflush(stdout);
    glfwTerminate();
    return 0;
}
