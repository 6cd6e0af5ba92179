#pragma once
// A 4 x 4 matrix of floats in column-major order, as OpenGL takes it.
//
// m[0..3] is the first column, m[4..7] the second, and so on; the translation sits in
// m[12], m[13], m[14]. Points are column vectors: transforming p computes M x p, and
// a x b applies b first, then a. Angles are in radians.

#include "tovik/math/Vec3.h"
#include "tovik/math/Vec4.h"

namespace tovik {

class Mat4 {
public:
    float m[16];

    // The identity.
    constexpr Mat4() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
    // The elements given row by row (mRC is row R, column C) and stored column-major.
    constexpr Mat4(float m11, float m12, float m13, float m14,
                   float m21, float m22, float m23, float m24,
                   float m31, float m32, float m33, float m34,
                   float m41, float m42, float m43, float m44)
        : m{m11, m21, m31, m41, m12, m22, m32, m42, m13, m23, m33, m43, m14, m24, m34, m44} {}

    // Copies 16 floats already in column-major order.
    void set(const float* array);
    void setIdentity();

    // dst = m1 x m2; dst may be m1 or m2.
    static void multiply(const Mat4& m1, const Mat4& m2, Mat4* dst);
    // Every element of m times the scalar.
    static void multiply(const Mat4& m, float scalar, Mat4* dst);
    // this = this x mat.
    void multiply(const Mat4& mat);
    Mat4 operator*(const Mat4& mat) const;

    // this = this x translation(x, y, z): the translation happens in this matrix's space.
    void translate(float x, float y, float z);

    // Inverts in place and returns true; a singular matrix is left as it is and gives false.
    bool inverse();
    // An inverted copy; a singular matrix comes back unchanged.
    Mat4 getInversed() const;

    // The point with w = 1 (no perspective divide).
    void transformPoint(Vec3* point) const;
    void transformPoint(const Vec3& point, Vec3* dst) const;
    // The x, y, z rows of M x (x, y, z, w).
    void transformVector(float x, float y, float z, float w, Vec3* dst) const;
    // The full product M x v.
    void transformVector(Vec4* v) const;
    void transformVector(const Vec4& v, Vec4* dst) const;

    // A view matrix looking from eye towards target, with up giving the upward direction.
    static void createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst);
    static void createLookAt(float eyeX, float eyeY, float eyeZ,
                             float targetX, float targetY, float targetZ,
                             float upX, float upY, float upZ, Mat4* dst);
    // A right-handed perspective projection; fieldOfView is the vertical angle in degrees.
    // dst is left untouched when half the angle is a multiple of 90 degrees, where the
    // projection does not exist.
    static void createPerspective(float fieldOfView, float aspectRatio, float zNear, float zFar,
                                  Mat4* dst);
    static void createOrthographicOffCenter(float left, float right, float bottom, float top,
                                            float zNear, float zFar, Mat4* dst);
    static void createRotationX(float angle, Mat4* dst);
    static void createRotationY(float angle, Mat4* dst);

    static const Mat4 IDENTITY;
};

inline constexpr Mat4 Mat4::IDENTITY{};

}  // namespace tovik
