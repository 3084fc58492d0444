#pragma once

#include <spheres/math/MathExport.h>

namespace spheres {

// A 4 x 4 single-precision matrix acting on column vectors, stored column-major: the element
// in row r and column c is m[4 * c + r], so the translation sits in m[12..14] and the array can
// go to glUniformMatrix4fv unchanged (transpose GL_FALSE).
//
// Every transform premultiplies (M <- E * M), so in a chain of calls the first call's transform
// reaches a point first. Angles are in degrees.
//
// A plain value (16 floats, no allocation). Nothing is checked: a zero axis, aspect or depth
// range gives infinities or NaNs in the result, never an error.
class SPHERES_MATH_EXPORT Mat4 {
public:
    Mat4();  // the identity

    Mat4& identity();
    Mat4& translate(float x, float y, float z);
    // The axis is used as given: pass a unit vector, a longer one also scales and shears.
    Mat4& rotate(float angle, float x, float y, float z);
    Mat4& rotateX(float angle);
    Mat4& rotateY(float angle);
    Mat4& scale(float sx, float sy, float sz);

    const float* data() const { return m; }

    float m[16];
};

// a * b: applied to a point, b acts first.
SPHERES_MATH_EXPORT Mat4 operator*(const Mat4& a, const Mat4& b);

// Symmetric frustum looking down -Z; depth maps near to -1 and far to +1.
SPHERES_MATH_EXPORT Mat4 perspectiveMatrix(float fovY, float aspect, float near, float far);
SPHERES_MATH_EXPORT Mat4 orthoMatrix(float left, float right, float bottom, float top, float near,
                                     float far);

}  // namespace spheres
