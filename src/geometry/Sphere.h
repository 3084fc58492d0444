#pragma once

#include <array>
#include <cstdint>
#include <iostream>
#include <vector>

// A latitude/longitude (UV) sphere mesh built on the CPU.
// (Helper A: fill in the documentation of ranges, layout, seam and parameter handling.)
class Sphere {
public:
    Sphere(float radius, int sectorCount, int stackCount, bool smooth, int upAxis);

    float getRadius() const { return radius; }
    int getSectorCount() const { return sectorCount; }
    int getStackCount() const { return stackCount; }
    bool isSmooth() const { return smooth; }
    int getUpAxis() const { return upAxis; }

    uint32_t getVertexCount() const;
    uint32_t getNormalCount() const;
    uint32_t getTexCoordCount() const;
    uint32_t getIndexCount() const;
    uint32_t getTriangleCount() const;
    uint32_t getLineIndexCount() const;

    const float* getRecordData() const { return vertexRecords.data(); }
    uint32_t getRecordBytes() const;
    int getRecordStride() const { return recordStride; }
    const uint32_t* getIndexData() const { return indices.data(); }
    uint32_t getIndexBytes() const;

    const std::vector<float>& getVertices() const { return vertices; }
    const std::vector<float>& getNormals() const { return normals; }
    const std::vector<float>& getTexCoords() const { return texCoords; }
    const std::vector<uint32_t>& getIndices() const { return indices; }
    const std::vector<uint32_t>& getLineIndices() const { return lineIndices; }
    const std::vector<float>& getVertexRecords() const { return vertexRecords; }

    // Negates every normal and reverses the winding of every triangle; twice restores the mesh.
    void turnInsideOut();
    void printReport(std::ostream& out = std::cout) const;

private:
    float radius;
    int sectorCount;
    int stackCount;
    bool smooth;
    int upAxis;
    std::vector<float> vertices;
    std::vector<float> normals;
    std::vector<float> texCoords;
    std::vector<uint32_t> indices;
    std::vector<uint32_t> lineIndices;
    std::vector<float> vertexRecords;
    int recordStride = 32;
};

// Unit normal of the triangle (p1, p2, p3), counter-clockwise front; (0, 0, 0) when degenerate.
std::array<float, 3> triangleNormal(float x1, float y1, float z1, float x2, float y2, float z2,
                                    float x3, float y3, float z3);
