/*
 * Moves the two sphere meshes into GL objects whose names live in app. The attribute locations
 * come from there too, so createLightingProgram has to run first.
 */
#include "SphereBuffers.h"

#include <cstdint>

#include "AppState.h"

using namespace spheres;

spheres::EdgeScratch sphereEdges;

namespace {

// With a buffer bound, GL reads this pointer argument as a byte offset into it.
const void* byteOffset(std::uintptr_t offset) {
    return reinterpret_cast<const void*>(offset);
}

// The names are references, so those generated here land in app and are reused by the next upload.
void uploadSphere(const Sphere& sphere, GLuint& vao, GLuint& vbo, GLuint& ibo) {
    if (vao == 0) {
        glGenVertexArrays(1, &vao);
    }
    glBindVertexArray(vao);

    if (vbo == 0) {
        glGenBuffers(1, &vbo);
    }
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // Replaces the buffer's whole store, so a mesh of another size fits as well.
    glBufferData(GL_ARRAY_BUFFER, sphere.getRecordBytes(), sphere.getRecordData(), GL_STATIC_DRAW);

    // Binding while the vertex array is bound records the index buffer in it.
    if (ibo == 0) {
        glGenBuffers(1, &ibo);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    uploadTriangleIndices(sphere.getIndexBytes(), sphere.getIndexData(), sphereEdges);

    glEnableVertexAttribArray(app.aPosition);
    glEnableVertexAttribArray(app.aNormal);
    glEnableVertexAttribArray(app.aTexCoord);

    const int stride = sphere.getRecordStride();
    // Each call records the buffer now bound to GL_ARRAY_BUFFER in the vertex array. Three
    // position floats take 12 bytes and three normal floats another 12, which puts the texture
    // coordinates at 24.
    glVertexAttribPointer(app.aPosition, 3, GL_FLOAT, GL_FALSE, stride, byteOffset(0));
    glVertexAttribPointer(app.aNormal, 3, GL_FLOAT, GL_FALSE, stride, byteOffset(12));
    glVertexAttribPointer(app.aTexCoord, 2, GL_FLOAT, GL_FALSE, stride, byteOffset(24));
}

}  // namespace

void createSphereBuffers() {
    uploadSphere(sphereFlat, app.vaoFlat, app.vboFlat, app.iboFlat);
    uploadSphere(sphereSmooth, app.vaoSmooth, app.vboSmooth, app.iboSmooth);

    // The vertex array goes first so that clearing the element binding leaves its index buffer.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}
