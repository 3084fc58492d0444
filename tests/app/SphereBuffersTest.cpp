/*
 * Checks the GL objects that hold the flat and the smooth sphere: their names, the state recorded
 * in their vertex arrays and the bytes in their buffers. Scene setup creates them, and a further
 * createSphereBuffers call must upload into the same names instead of making new ones. Turning the
 * spheres inside out changes the meshes in memory, so the upload has to follow it before the
 * buffers are read back. The meshes and object names are globals shared with the code under test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "AppGlTest.h"
#include "SphereBuffers.h"

using namespace spheres;

namespace {

// The mesh is held by reference and so shows later changes, while the three names are copies from
// the moment the entry was made.
struct SphereObjects {
    const char* label;
    const Sphere& sphere;
    GLuint vao;
    GLuint vbo;
    GLuint ibo;
};

// Call this after the scene is set up, since it copies the names found in app at that time.
std::vector<SphereObjects> currentObjects() {
    return {{"flat", sphereFlat, app.vaoFlat, app.vboFlat, app.iboFlat},
            {"smooth", sphereSmooth, app.vaoSmooth, app.vboSmooth, app.iboSmooth}};
}

// Through the copy-read target, so no vertex array's index binding is touched.
template <typename T>
std::vector<T> readBuffer(GLuint buffer, std::size_t count) {
    // The count is in elements of T, not bytes. The vector is sized first because GL writes
    // straight into its storage.
    std::vector<T> data(count);
    glBindBuffer(GL_COPY_READ_BUFFER, buffer);
    glGetBufferSubData(GL_COPY_READ_BUFFER, 0, static_cast<GLsizeiptr>(count * sizeof(T)),
                       data.data());
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    return data;
}

GLint integer(GLenum name) {
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

}  // namespace

class SphereBuffersTest : public AppGlTest {};

TEST_F(SphereBuffersTest, SecondCallReusesTheSixNamesAndLeavesNothingBound) {
    setUpScene();
    // Copied before the second call, which may write to the same fields of app.
    const GLuint first[6] = {app.vaoFlat,   app.vboFlat,   app.iboFlat,
                             app.vaoSmooth, app.vboSmooth, app.iboSmooth};
    createSphereBuffers();
    const GLuint second[6] = {app.vaoFlat,   app.vboFlat,   app.iboFlat,
                              app.vaoSmooth, app.vboSmooth, app.iboSmooth};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NE(first[i], 0u) << i;
        EXPECT_EQ(first[i], second[i]) << i;
    }
    EXPECT_NE(app.vboFlat, app.vboSmooth);
    EXPECT_NE(app.vaoFlat, app.vaoSmooth);

    // The index buffer binding belongs to the bound vertex array, so the check of that binding
    // below speaks for vertex array 0.
    EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING), 0);
    EXPECT_EQ(integer(GL_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);

    // A new buffer gets the next free name: nothing else was created on the way.
    GLuint probe = 0;
    glGenBuffers(1, &probe);
    // Relies on GL handing out names in rising order, with a smooth buffer made last. If the two
    // were 3 and 4 the probe gets 5; buffers left over from a repeated creation would push it
    // higher.
    EXPECT_EQ(probe, std::max(app.vboSmooth, app.iboSmooth) + 1);
    glDeleteBuffers(1, &probe);
}

TEST_F(SphereBuffersTest, VertexArraysCarryTheirIndexBufferAndRecordLayout) {
    setUpScene();
    for (const SphereObjects& s : currentObjects()) {
        SCOPED_TRACE(s.label);
        // The queries below read the bound vertex array, so each sphere's own must be bound first.
        glBindVertexArray(s.vao);
        EXPECT_EQ(integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), static_cast<GLint>(s.ibo));
        // Offsets are in bytes: three position floats take 12, three normal floats bring it to 24,
        // and two texture coordinates end the record at 32, the stride.
        const struct {
            GLint location;
            GLint size;
            std::uintptr_t offset;
        } attributes[] = {{app.aPosition, 3, 0}, {app.aNormal, 3, 12}, {app.aTexCoord, 2, 24}};
        for (const auto& a : attributes) {
            GLint value = 0;
            glGetVertexAttribiv(a.location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &value);
            EXPECT_EQ(value, GL_TRUE);
            glGetVertexAttribiv(a.location, GL_VERTEX_ATTRIB_ARRAY_SIZE, &value);
            EXPECT_EQ(value, a.size);
            glGetVertexAttribiv(a.location, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &value);
            EXPECT_EQ(value, 32);
            // Each attribute remembers the vertex buffer that was bound when its pointer was set,
            // which is why this holds although no array buffer is bound now.
            glGetVertexAttribiv(a.location, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &value);
            EXPECT_EQ(value, static_cast<GLint>(s.vbo));
            void* pointer = nullptr;
            glGetVertexAttribPointerv(a.location, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pointer), a.offset);
        }
        glBindVertexArray(0);
    }
}

TEST_F(SphereBuffersTest, ReuploadAfterTurningInsideOutHoldsTheFlippedMeshes) {
    setUpScene();
    // Full copies, because the flip changes the mesh and the old values are needed for comparison.
    const std::vector<float> recordsBefore = sphereSmooth.getVertexRecords();
    const std::vector<std::uint32_t> indicesBefore = sphereSmooth.getIndices();
    turnSpheresInsideOut();
    createSphereBuffers();

    for (const SphereObjects& s : currentObjects()) {
        SCOPED_TRACE(s.label);
        const std::vector<float> records =
            readBuffer<float>(s.vbo, s.sphere.getVertexRecords().size());
        // Exact float comparison is right here: an upload copies bits and does no arithmetic.
        EXPECT_EQ(records, s.sphere.getVertexRecords());
        const std::vector<std::uint32_t> indices =
            readBuffer<std::uint32_t>(s.ibo, s.sphere.getIndexCount());
        EXPECT_EQ(indices, s.sphere.getIndices());
    }

    // Against the mesh as it was: normals negated, first and third index exchanged.
    const std::vector<float> records = readBuffer<float>(app.vboSmooth, recordsBefore.size());
    // One record is 8 floats: position at 0 to 2, normal at 3 to 5, texture coordinates at 6 and
    // 7. Only the middle group may change sign.
    for (std::size_t k = 0; k < records.size(); k += 8) {
        for (std::size_t i = 0; i < 8; ++i) {
            const bool normal = i >= 3 && i < 6;
            ASSERT_EQ(records[k + i], normal ? -recordsBefore[k + i] : recordsBefore[k + i])
                << "record " << k / 8 << " float " << i;
        }
    }
    const std::vector<std::uint32_t> indices =
        readBuffer<std::uint32_t>(app.iboSmooth, indicesBefore.size());
    // A triangle (4, 5, 6) must come back as (6, 5, 4), which reverses its winding and so swaps
    // front and back for face culling.
    for (std::size_t i = 0; i < indices.size(); i += 3) {
        ASSERT_EQ(indices[i], indicesBefore[i + 2]) << "triangle " << i / 3;
        ASSERT_EQ(indices[i + 1], indicesBefore[i + 1]) << "triangle " << i / 3;
        ASSERT_EQ(indices[i + 2], indicesBefore[i]) << "triangle " << i / 3;
    }
}
