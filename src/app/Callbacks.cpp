/*
 * Turns GLFW events into changes of the shared app state, which the next frame is drawn from. Keys
 * act at once on GL objects and GL state, so the context must be current, while mouse events only
 * change numbers in app. The button handler stores where a drag starts, and the cursor handler
 * adds the movement since then to the spin angles or the view distance. app.window must be set
 * before a resize is handled, because the sizes are read through it.
 */
#include "Callbacks.h"

#include <iostream>

#include <spheres/gl/Dialect.h>

#include "Scene.h"
#include "SphereBuffers.h"

using namespace spheres;

// GL ignores the name 0 when deleting, so a second call does nothing. Zeroing the names also
// matters to createSphereBuffers, which creates only objects whose name is 0.
void releaseSceneObjects() {
    glDeleteBuffers(1, &app.vboFlat);
    glDeleteBuffers(1, &app.iboFlat);
    glDeleteBuffers(1, &app.vboSmooth);
    glDeleteBuffers(1, &app.iboSmooth);
    app.vboFlat = app.iboFlat = app.vboSmooth = app.iboSmooth = 0;
    glDeleteVertexArrays(1, &app.vaoFlat);
    glDeleteVertexArrays(1, &app.vaoSmooth);
    app.vaoFlat = app.vaoSmooth = 0;
    glDeleteTextures(1, &app.earthTexture);
    app.earthTexture = 0;
}

// Wireframe and points show the hidden halves too, so depth test and culling go with them.
void applyRenderMode(int mode) {
    switch (mode) {
        case 0:
            setPolygonMode(PolygonMode::fill);
            glEnable(GL_DEPTH_TEST);
            glEnable(GL_CULL_FACE);
            break;
        case 1:
            setPolygonMode(PolygonMode::line);
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_CULL_FACE);
            break;
        default:
            setPolygonMode(PolygonMode::point);
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_CULL_FACE);
            break;
    }
}

void onGlfwError(int /*code*/, const char* description) {
    std::cout << "[ERROR]: " << description << std::endl;
}

void onFramebufferSize(GLFWwindow* /*window*/, int /*width*/, int /*height*/) {
    // The sizes are read back from GLFW so that the line reports what the projection used.
    updateProjection();
    std::cout << "Framebuffer resized: " << app.fbWidth << "x" << app.fbHeight
              << " (Window: " << app.windowWidth << "x" << app.windowHeight << ")" << std::endl;
}

void onKey(GLFWwindow* window, int key, int /*scancode*/, int action, int /*mods*/) {
    // Drops releases and auto-repeats, so holding a key acts once.
    if (action != GLFW_PRESS) {
        return;
    }
    switch (key) {
        case GLFW_KEY_ESCAPE:
            releaseSceneObjects();
            glfwSetWindowShouldClose(window, GLFW_TRUE);
            break;
        case GLFW_KEY_SPACE:
            // The GL buffers still hold the old mesh data after the turn, so both meshes are
            // uploaded again into the existing objects.
            sphereFlat.turnInsideOut();
            sphereSmooth.turnInsideOut();
            createSphereBuffers();
            break;
        case GLFW_KEY_D:
            // Cycles 0, 1, 2 and back to 0.
            app.renderMode = (app.renderMode + 1) % 3;
            applyRenderMode(app.renderMode);
            break;
        default:
            break;
    }
}

void onMouseButton(GLFWwindow* window, int button, int action, int /*mods*/) {
    // A drag measures from where the button went down.
    glfwGetCursorPos(window, &app.cursorX, &app.cursorY);
    const bool pressed = action == GLFW_PRESS;
    const bool released = action == GLFW_RELEASE;
    if (button == GLFW_MOUSE_BUTTON_LEFT) {
        if (pressed) {
            app.leftButtonHeld = true;
        }
        if (released) {
            app.leftButtonHeld = false;
        }
    } else if (button == GLFW_MOUSE_BUTTON_RIGHT) {
        if (pressed) {
            app.rightButtonHeld = true;
        }
        if (released) {
            app.rightButtonHeld = false;
        }
    }
}

void onCursorPos(GLFWwindow* /*window*/, double x, double y) {
    if (app.leftButtonHeld) {
        // One screen unit of movement is one degree: dragging from x = 100 to x = 130 adds 30 to
        // spinAngleY. Vertical movement turns about X.
        app.spinAngleY += static_cast<float>(x - app.cursorX);
        app.spinAngleX += static_cast<float>(y - app.cursorY);
        app.cursorX = x;
        app.cursorY = y;
    }
    // With both buttons held the rotation above has already consumed the movement.
    if (app.rightButtonHeld) {
        // Dragging down moves the view closer: 10 units take a distance of 4.0 to 2.0. cursorX may
        // go stale here, but the next button event reads it afresh.
        app.viewDistance -= static_cast<float>(y - app.cursorY) * 0.2f;
        app.cursorY = y;
    }
}

void registerCallbacks(GLFWwindow* window) {
    glfwSetFramebufferSizeCallback(window, onFramebufferSize);
    glfwSetKeyCallback(window, onKey);
    glfwSetMouseButtonCallback(window, onMouseButton);
    glfwSetCursorPosCallback(window, onCursorPos);
    glfwSetErrorCallback(onGlfwError);
}
