#include "Scene.h"

#include <spheres/gl/Dialect.h>

#include "AppState.h"
#include "SphereBuffers.h"

using namespace spheres;

namespace {

// The middle sphere sets no texture flag and draws with the left one's.
constexpr int keepTextureFlag = -1;

void drawSphere(const Mat4& viewMatrix, const Mat4& modelMatrix, int textureUsed, GLuint vao,
                const Sphere& sphere) {
    app.modelViewMatrix = viewMatrix * modelMatrix;
    const Mat4 modelViewProjection = app.projectionMatrix * app.modelViewMatrix;
    // The model-view is rotation and translation only, so without its translation it is its
    // own normal matrix.
    Mat4 normalMatrix = app.modelViewMatrix;
    normalMatrix.m[12] = 0.0f;
    normalMatrix.m[13] = 0.0f;
    normalMatrix.m[14] = 0.0f;
    normalMatrix.m[15] = 1.0f;

    glUniformMatrix4fv(app.uModelView, 1, GL_FALSE, app.modelViewMatrix.data());
    glUniformMatrix4fv(app.uModelViewProjection, 1, GL_FALSE, modelViewProjection.data());
    glUniformMatrix4fv(app.uNormalMatrix, 1, GL_FALSE, normalMatrix.data());
    if (textureUsed != keepTextureFlag) {
        glUniform1i(app.uTextureUsed, textureUsed);
    }
    glBindVertexArray(vao);
    drawTriangleElements(static_cast<GLsizei>(sphere.getIndexCount()), sphere.getIndexData(),
                         sphereEdges);
}

}  // namespace

void setFixedGlState() {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearStencil(0);
    setClearDepth(1.0);
    glDepthFunc(GL_LEQUAL);
}

void drawScene() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    Mat4 viewMatrix;
    viewMatrix.translate(0.0f, 0.0f, -app.viewDistance);
    // Each sphere turns about its own centre: rotate first, then move into the row.
    Mat4 rotation;
    rotation.rotateY(app.spinAngleY).rotateX(app.spinAngleX);
    Mat4 leftModel = rotation;
    leftModel.translate(-2.5f, 0.0f, 0.0f);
    Mat4 rightModel = rotation;
    rightModel.translate(2.5f, 0.0f, 0.0f);

    glUseProgram(app.lightingProgram);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, app.earthTexture);

    drawSphere(viewMatrix, leftModel, 0, app.vaoFlat, sphereFlat);
    drawSphere(viewMatrix, rotation, keepTextureFlag, app.vaoSmooth, sphereSmooth);
    drawSphere(viewMatrix, rightModel, 1, app.vaoSmooth, sphereSmooth);

    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    glUseProgram(0);
}
