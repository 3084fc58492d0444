#pragma once

#include <epoxy/gl.h>
// epoxy must come before GLFW so that GLFW does not pull in the system GL header.
#include <GLFW/glfw3.h>

#include <spheres/geometry/Sphere.h>
#include <spheres/math/Mat4.h>

// Everything the demo's steps share. There is one instance, `app`; resetAppState gives it the
// start-up values.
struct AppState {
    GLFWwindow* window = nullptr;
    int windowWidth = 1500;
    int windowHeight = 500;
    int fbWidth = 1500;
    int fbHeight = 500;
    // The largest framebuffer the driver draws into; 0 until read (FramebufferLimit.h).
    int fbLimitWidth = 0;
    int fbLimitHeight = 0;

    // Last cursor position in screen coordinates, origin top-left.
    double cursorX = 0.0;
    double cursorY = 0.0;
    bool leftButtonHeld = false;
    bool rightButtonHeld = false;

    // Degrees and eye-space units; deliberately unbounded.
    float spinAngleX = 0.0f;
    float spinAngleY = 0.0f;
    float viewDistance = 4.0f;
    int renderMode = 0;  // 0 filled, 1 wireframe, 2 points

    GLuint vaoFlat = 0;
    GLuint vboFlat = 0;
    GLuint iboFlat = 0;
    GLuint vaoSmooth = 0;
    GLuint vboSmooth = 0;
    GLuint iboSmooth = 0;
    GLuint earthTexture = 0;

    GLuint lightingProgram = 0;
    GLint uModelView = -1;
    GLint uModelViewProjection = -1;
    GLint uNormalMatrix = -1;
    GLint uLightPosition = -1;
    GLint uLightAmbient = -1;
    GLint uLightDiffuse = -1;
    GLint uLightSpecular = -1;
    GLint uMaterialAmbient = -1;
    GLint uMaterialDiffuse = -1;
    GLint uMaterialSpecular = -1;
    GLint uMaterialShininess = -1;
    GLint uMap0 = -1;
    GLint uTextureUsed = -1;
    GLint aPosition = -1;
    GLint aNormal = -1;
    GLint aTexCoord = -1;

    // Between frames this always holds the perspective; the overlay swaps in an
    // orthographic one while it draws.
    spheres::Mat4 projectionMatrix;
    spheres::Mat4 modelViewMatrix;  // of the sphere drawn last
};

extern AppState app;

// The mesh both spheres are generated from, flat and smooth; the web page's mesh controls
// start from it and give it back.
struct MeshSettings {
    float radius;
    int sectorCount;
    int stackCount;
    int upAxis;  // 1 X, 2 Y, 3 Z
};
constexpr MeshSettings demoMesh{1.0f, 36, 18, 2};

// The two meshes, generated before main runs: flat first, then smooth.
extern spheres::Sphere sphereFlat;
extern spheres::Sphere sphereSmooth;

void resetAppState();
