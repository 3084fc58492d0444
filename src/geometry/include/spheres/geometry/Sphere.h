#pragma once

#include <array>
#include <cstdint>
#include <iostream>
#include <vector>

#include <spheres/geometry/GeometryExport.h>

namespace spheres {

// A latitude/longitude (UV) sphere mesh built on the CPU, once, by the constructor, for drawing
// with any API: the lists and the interleaved records are ready for vertex and index buffers.
// The object owns the mesh; pointers and references from the getters stay valid while it lives
// (turnInsideOut changes the values in place, never the storage). Positions are in the units of
// the radius.
//
// Grid: ring i = 0..stackCount runs from the +Z pole to the -Z pole, point j = 0..sectorCount
// once around the axis, counter-clockwise seen from +Z, starting on +X. Points j = 0 and
// j = sectorCount of a ring share their position but carry s = 0 and s = 1 (the texture seam);
// t = i / stackCount. The mesh is built Z-up and then turned so that its poles lie on the up
// axis (1 = X, 2 = Y, 3 = Z).
//
// Smooth meshes share one vertex per grid point, with normal = position / radius;
// (stackCount + 1) * (sectorCount + 1) vertices. Flat meshes give every cell its own vertices
// carrying the cell's face normal: 3 per pole cell, 4 per other cell. Triangles are
// counter-clockwise seen from outside; lineIndices holds the grid's meridian and ring segments.
//
// vertexRecords interleaves 8 floats per vertex: position at byte 0, normal at 12, texture
// coordinate at 24, stride 32.
//
// Parameters outside the expected ranges:
// - sectorCount and stackCount below 1 are raised to 1 (getters return the value used). One
//   stack gives a smooth mesh without triangles (only the meridian segments) and a flat mesh
//   whose only band is the first one (degenerate pole-to-pole triangles with zero normals).
// - An upAxis other than 1 or 2 leaves the mesh Z-up; it is stored as given.
// - When a byte size would not fit 32 bits (vertex records, indices or line indices over
//   4 GiB - 1, i.e. 2^27 vertices or 2^30 indices), no mesh is built: every list stays empty,
//   the counts are 0 and the data pointers may be null.
// - The radius is used as given. A zero, infinite or NaN radius gives a mesh of the usual size
//   and valid indices, with zero or NaN coordinates/normals; a negative radius mirrors the
//   positions through the centre, which makes the mesh face inwards.
// - A flat mesh of a very small radius gets zero normals: a face's normal is (0, 0, 0) when the
//   cross product of its edges is 0.000001 long or shorter (triangleNormal), and that product
//   shrinks with the square of the radius. With 36 sectors and 18 stacks the faces next to the
//   poles lose theirs below a radius of about 0.014, every face at about 0.0055 and below. A
//   shader that normalises such a normal gets a result GLSL leaves undefined.
class SPHERES_GEOMETRY_EXPORT Sphere {
public:
    Sphere(float radius, int sectorCount, int stackCount, bool smooth, int upAxis);

    float getRadius() const { return radius; }
    int getSectorCount() const { return sectorCount; }
    int getStackCount() const { return stackCount; }
    bool isSmooth() const { return smooth; }
    int getUpAxis() const { return upAxis; }

    std::uint32_t getVertexCount() const;
    std::uint32_t getNormalCount() const;
    std::uint32_t getTexCoordCount() const;
    std::uint32_t getIndexCount() const;
    std::uint32_t getTriangleCount() const;
    std::uint32_t getLineIndexCount() const;

    const float* getRecordData() const { return vertexRecords.data(); }
    std::uint32_t getRecordBytes() const;
    int getRecordStride() const { return recordStride; }
    const std::uint32_t* getIndexData() const { return indices.data(); }
    std::uint32_t getIndexBytes() const;

    const std::vector<float>& getVertices() const { return vertices; }
    const std::vector<float>& getNormals() const { return normals; }
    const std::vector<float>& getTexCoords() const { return texCoords; }
    const std::vector<std::uint32_t>& getIndices() const { return indices; }
    const std::vector<std::uint32_t>& getLineIndices() const { return lineIndices; }
    const std::vector<float>& getVertexRecords() const { return vertexRecords; }

    // Negates every normal and reverses the winding of every triangle; twice restores the mesh.
    void turnInsideOut();
    // Eleven lines of parameters and counts, then a flush.
    void printReport(std::ostream& out = std::cout) const;

private:
    // Final list sizes, in elements, known before generating so that no list reallocates.
    struct MeshSizes {
        std::uint64_t vertexCount;
        std::uint64_t indexCount;
        std::uint64_t lineIndexCount;
    };
    static MeshSizes sizesFor(int sectorCount, int stackCount, bool smooth);
    static bool fitsIn32Bits(const MeshSizes& sizes);

    void generateSmooth();
    void generateFlat();

    float radius;
    int sectorCount;
    int stackCount;
    bool smooth;
    int upAxis;
    std::vector<float> vertices;
    std::vector<float> normals;
    std::vector<float> texCoords;
    std::vector<std::uint32_t> indices;
    std::vector<std::uint32_t> lineIndices;
    std::vector<float> vertexRecords;
    int recordStride = 32;
};

// Unit normal of the triangle (p1, p2, p3), counter-clockwise front; (0, 0, 0) when the cross
// product of its edges is 0.000001 long or shorter.
SPHERES_GEOMETRY_EXPORT std::array<float, 3> triangleNormal(float x1, float y1, float z1, float x2,
                                                            float y2, float z2, float x3, float y3,
                                                            float z3);

}  // namespace spheres
