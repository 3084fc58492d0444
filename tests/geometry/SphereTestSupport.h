#pragma once

#include <cstring>
#include <vector>

#include <spheres/geometry/Sphere.h>

// Bit-for-bit equality, so that NaNs and signed zeros count.
template <typename T>
bool sameBits(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

inline bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every list of both meshes, bit for bit.
inline bool sameMesh(const spheres::Sphere& a, const spheres::Sphere& b) {
    return sameBits(a.getVertices(), b.getVertices()) && sameBits(a.getNormals(), b.getNormals()) &&
           sameBits(a.getTexCoords(), b.getTexCoords()) &&
           sameBits(a.getIndices(), b.getIndices()) &&
           sameBits(a.getLineIndices(), b.getLineIndices()) &&
           sameBits(a.getVertexRecords(), b.getVertexRecords());
}
