/*
 * Builds and combines 4 x 4 transforms for moving, turning, scaling and projecting points. The
 * transform methods change the matrix in place, one column at a time, never write its bottom row,
 * and return the object so that calls can be chained. The product and the two projection builders
 * return a new matrix instead, which starts as the identity through the constructor.
 */
#include <spheres/math/Mat4.h>

#include <cmath>

namespace spheres {

namespace {

// 3.141593 / 180 in single precision; one unit in the last place above the float nearest pi/180.
constexpr float degreesToRadians = 0.017453294f;

}  // namespace

Mat4::Mat4() {
    identity();
}

Mat4& Mat4::identity() {
    for (int i = 0; i < 16; ++i) {
        // Multiples of 5 (0, 5, 10, 15) are the diagonal.
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    }
    return *this;
}

Mat4& Mat4::translate(float x, float y, float z) {
    for (int c = 0; c < 4; ++c) {
        float* column = m + 4 * c;
        // With a bottom row of 0 0 0 1 only the last column moves; after a projection others do
        // too, as m[11] is -1 there.
        const float w = column[3];
        column[0] = column[0] + w * x;
        column[1] = column[1] + w * y;
        column[2] = column[2] + w * z;
    }
    return *this;
}

Mat4& Mat4::rotate(float angle, float x, float y, float z) {
    const float radians = angle * degreesToRadians;
    const float co = std::cos(radians);
    const float si = std::sin(radians);
    const float t = 1.0f - co;
    // Axis-angle rotation: 90 degrees about (0, 0, 1) gives r10 = 1 and r01 = -1, turning +X to
    // +Y.
    const float r00 = x * x * t + co, r01 = x * y * t - z * si, r02 = x * z * t + y * si;
    const float r10 = x * y * t + z * si, r11 = y * y * t + co, r12 = y * z * t - x * si;
    const float r20 = x * z * t - y * si, r21 = y * z * t + x * si, r22 = z * z * t + co;
    for (int c = 0; c < 4; ++c) {
        float* column = m + 4 * c;
        // Copied first, because column[0] is overwritten before the other two rows use it.
        const float a = column[0], b = column[1], d = column[2];
        column[0] = r00 * a + r01 * b + r02 * d;
        column[1] = r10 * a + r11 * b + r12 * d;
        column[2] = r20 * a + r21 * b + r22 * d;
    }
    return *this;
}

Mat4& Mat4::rotateX(float angle) {
    const float radians = angle * degreesToRadians;
    const float co = std::cos(radians);
    const float si = std::sin(radians);
    for (int c = 0; c < 4; ++c) {
        float* column = m + 4 * c;
        const float b = column[1], d = column[2];
        column[1] = co * b - si * d;
        column[2] = si * b + co * d;
    }
    return *this;
}

Mat4& Mat4::rotateY(float angle) {
    const float radians = angle * degreesToRadians;
    const float co = std::cos(radians);
    const float si = std::sin(radians);
    for (int c = 0; c < 4; ++c) {
        float* column = m + 4 * c;
        const float a = column[0], d = column[2];
        column[0] = co * a + si * d;
        // The minus sits in this row, unlike rotateX: 90 degrees turns +Z to +X and +X to -Z.
        column[2] = -si * a + co * d;
    }
    return *this;
}

Mat4& Mat4::scale(float sx, float sy, float sz) {
    for (int c = 0; c < 4; ++c) {
        float* column = m + 4 * c;
        // Scales an earlier translation too: translate by 1, then scale by 2, leaves 2 in m[12].
        column[0] = column[0] * sx;
        column[1] = column[1] * sy;
        column[2] = column[2] * sz;
    }
    return *this;
}

Mat4 operator*(const Mat4& a, const Mat4& b) {
    Mat4 result;
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            // Summed left to right, k = 0..3, so products are reproducible bit for bit.
            float sum = a.m[r] * b.m[4 * c];
            sum = sum + a.m[4 + r] * b.m[4 * c + 1];
            sum = sum + a.m[8 + r] * b.m[4 * c + 2];
            sum = sum + a.m[12 + r] * b.m[4 * c + 3];
            result.m[4 * c + r] = sum;
        }
    }
    return result;
}

Mat4 perspectiveMatrix(float fovY, float aspect, float near, float far) {
    const float pi = std::acos(-1.0f);
    // fovY is the full vertical angle, hence the half: 90 degrees gives a tangent of about 1.
    const float tangent = std::tan(pi * (fovY / 180.0f) * 0.5f);
    const float top = near * tangent;
    const float right = top * aspect;
    Mat4 result;
    // Clears the identity's diagonal, since m[15] must be 0 for w to become -z.
    for (float& element : result.m) {
        element = 0.0f;
    }
    result.m[0] = near / right;
    result.m[5] = near / top;
    result.m[10] = -(far + near) / (far - near);
    result.m[11] = -1.0f;
    // For near 1 and far 3, m[10] is -2 and m[14] is -3: z = -3 gives 3 over w = 3, depth 1.
    result.m[14] = -(2.0f * far * near) / (far - near);
    return result;
}

Mat4 orthoMatrix(float left, float right, float bottom, float top, float near, float far) {
    Mat4 result;
    result.m[0] = 2.0f / (right - left);
    result.m[5] = 2.0f / (top - bottom);
    result.m[10] = -2.0f / (far - near);
    // For left 0 and right 800 this is -1, so x = 0 lands on -1 and x = 800 on +1.
    result.m[12] = -(right + left) / (right - left);
    result.m[13] = -(top + bottom) / (top - bottom);
    result.m[14] = -(far + near) / (far - near);
    return result;
}

}  // namespace spheres
