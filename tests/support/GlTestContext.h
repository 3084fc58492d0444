#pragma once

#include <epoxy/gl.h>
// epoxy must come before GLFW so that GLFW does not pull in the system GL header.
#include <GLFW/glfw3.h>

// A hidden GLFW window with an OpenGL 3.3 core context, made current, for tests that call the
// program's GL code. Construct it in a test or fixture; it fails the test (and skips) when no
// context can be made (no display).
class GlTestContext {
public:
    explicit GlTestContext(int width = 1500, int height = 500, bool visible = false);
    ~GlTestContext();
    GlTestContext(const GlTestContext&) = delete;
    GlTestContext& operator=(const GlTestContext&) = delete;

    bool ok() const { return window != nullptr; }
    GLFWwindow* get() const { return window; }

private:
    GLFWwindow* window = nullptr;
};

// In a TEST body or SetUp: skips the test with a clear reason when the context is missing, or
// fails it when SPHERES_REQUIRE_GL is set (scripts/with-xvfb.sh sets it), so a lost display
// never passes as a skip.
bool glContextRequired();

#define REQUIRE_GL_CONTEXT(ctx)                                             \
    do {                                                                    \
        if (!(ctx).ok()) {                                                  \
            if (glContextRequired())                                        \
                FAIL() << "no OpenGL 3.3 core context";                     \
            GTEST_SKIP() << "no OpenGL 3.3 core context (is DISPLAY set?)"; \
        }                                                                   \
    } while (0)
