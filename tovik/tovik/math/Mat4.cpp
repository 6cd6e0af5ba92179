/*
 * Implements Mat4's operations on its column-major array: products, in-place translation,
 * inversion through 2 x 2 minors, transforming points and vectors, and builders for view,
 * perspective, orthographic and axis-rotation matrices. Builders write into a dst supplied by the
 * caller. Matrix products and the vector transforms compute into locals before writing, so dst may
 * alias an input. inverse() writes nothing when the determinant is too small, and getInversed()
 * relies on that to return an unchanged copy.
 */
#include "tovik/math/Mat4.h"

#include <cmath>
#include <cstring>

namespace tovik {

namespace {

// Below this the determinant counts as zero: the inverse would overflow or be meaningless.
constexpr float kSingularDeterminant = 2e-37f;
// π/180; only createPerspective takes degrees.
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kHalfPi = 1.57079632679489661923f;
// How close half the field of view may come to a multiple of 90 degrees.
constexpr float kRightAngleTolerance = 1e-6f;

}  // namespace

void Mat4::set(const float* array) {
    std::memcpy(m, array, sizeof(m));
}

void Mat4::setIdentity() {
    *this = IDENTITY;
}

void Mat4::multiply(const Mat4& m1, const Mat4& m2, Mat4* dst) {
    // Into a temporary first, since dst may be one of the operands.
    float product[16];
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            // Row r, column c of the product is the sum over k of m1[r][k]·m2[k][c], with element
            // [r][k] stored at m[4k + r].
            product[4 * column + row] = m1.m[row] * m2.m[4 * column] +
                                        m1.m[4 + row] * m2.m[4 * column + 1] +
                                        m1.m[8 + row] * m2.m[4 * column + 2] +
                                        m1.m[12 + row] * m2.m[4 * column + 3];
        }
    }
    std::memcpy(dst->m, product, sizeof(product));
}

void Mat4::multiply(const Mat4& mat, float scalar, Mat4* dst) {
    // Each element is read and written at the same index, so dst may be mat.
    for (int i = 0; i < 16; ++i) dst->m[i] = mat.m[i] * scalar;
}

void Mat4::multiply(const Mat4& mat) {
    multiply(*this, mat, this);
}

Mat4 Mat4::operator*(const Mat4& mat) const {
    Mat4 product;
    multiply(*this, mat, &product);
    return product;
}

void Mat4::translate(float x, float y, float z) {
    // The last column of this x translation: each row gains row . (x, y, z, 0).
    for (int row = 0; row < 4; ++row) {
        // Example: identity with translate(1, 2, 3) gives m[12..14] = 1, 2, 3, while m[15] stays 1
        // because row 3 of the first three columns is 0. With m[0] = 2, translate(1, 0, 0) adds 2
        // to m[12].
        m[12 + row] += m[row] * x + m[4 + row] * y + m[8 + row] * z;
    }
}

bool Mat4::inverse() {
    // 2 x 2 minors of the first two columns (a) and of the last two (b).
    const float a0 = m[0] * m[5] - m[1] * m[4];
    const float a1 = m[0] * m[6] - m[2] * m[4];
    const float a2 = m[0] * m[7] - m[3] * m[4];
    const float a3 = m[1] * m[6] - m[2] * m[5];
    const float a4 = m[1] * m[7] - m[3] * m[5];
    const float a5 = m[2] * m[7] - m[3] * m[6];
    const float b0 = m[8] * m[13] - m[9] * m[12];
    const float b1 = m[8] * m[14] - m[10] * m[12];
    const float b2 = m[8] * m[15] - m[11] * m[12];
    const float b3 = m[9] * m[14] - m[10] * m[13];
    const float b4 = m[9] * m[15] - m[11] * m[13];
    const float b5 = m[10] * m[15] - m[11] * m[14];

    // Laplace expansion pairs each minor of rows (i, j) in columns 0–1 with the minor of the other
    // two rows in columns 2–3, with alternating signs. The identity gives a0·b5 = 1.
    const float det = a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0;
    // Returns before any write, so m is untouched on failure.
    if (std::fabs(det) <= kSingularDeterminant) return false;

    // The adjugate (transposed cofactors), from the same minors.
    float adjugate[16];
    adjugate[0] = m[5] * b5 - m[6] * b4 + m[7] * b3;
    adjugate[1] = -m[1] * b5 + m[2] * b4 - m[3] * b3;
    adjugate[2] = m[13] * a5 - m[14] * a4 + m[15] * a3;
    adjugate[3] = -m[9] * a5 + m[10] * a4 - m[11] * a3;
    adjugate[4] = -m[4] * b5 + m[6] * b2 - m[7] * b1;
    adjugate[5] = m[0] * b5 - m[2] * b2 + m[3] * b1;
    adjugate[6] = -m[12] * a5 + m[14] * a2 - m[15] * a1;
    adjugate[7] = m[8] * a5 - m[10] * a2 + m[11] * a1;
    adjugate[8] = m[4] * b4 - m[5] * b2 + m[7] * b0;
    adjugate[9] = -m[0] * b4 + m[1] * b2 - m[3] * b0;
    adjugate[10] = m[12] * a4 - m[13] * a2 + m[15] * a0;
    adjugate[11] = -m[8] * a4 + m[9] * a2 - m[11] * a0;
    adjugate[12] = -m[4] * b3 + m[5] * b1 - m[6] * b0;
    adjugate[13] = m[0] * b3 - m[1] * b1 + m[2] * b0;
    adjugate[14] = -m[12] * a3 + m[13] * a1 - m[14] * a0;
    adjugate[15] = m[8] * a3 - m[9] * a1 + m[10] * a0;

    // One division, then 16 multiplications.
    const float inverseDet = 1.0f / det;
    for (int i = 0; i < 16; ++i) m[i] = adjugate[i] * inverseDet;
    return true;
}

Mat4 Mat4::getInversed() const {
    Mat4 copy = *this;
    // The result is ignored: a singular copy keeps its original values.
    copy.inverse();
    return copy;
}

void Mat4::transformPoint(Vec3* point) const {
    transformVector(point->x, point->y, point->z, 1.0f, point);
}

void Mat4::transformPoint(const Vec3& point, Vec3* dst) const {
    transformVector(point.x, point.y, point.z, 1.0f, dst);
}

void Mat4::transformVector(float x, float y, float z, float w, Vec3* dst) const {
    // Locals first: dst may be where x, y, z were read from.
    const float tx = m[0] * x + m[4] * y + m[8] * z + m[12] * w;
    const float ty = m[1] * x + m[5] * y + m[9] * z + m[13] * w;
    const float tz = m[2] * x + m[6] * y + m[10] * z + m[14] * w;
    dst->x = tx;
    dst->y = ty;
    dst->z = tz;
}

void Mat4::transformVector(Vec4* v) const {
    transformVector(*v, v);
}

void Mat4::transformVector(const Vec4& v, Vec4* dst) const {
    const float x = m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w;
    const float y = m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w;
    const float z = m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w;
    const float w = m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w;
    // All four results are held in locals before set, so dst may be &v.
    dst->set(x, y, z, w);
}

void Mat4::createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst) {
    Vec3 upDirection = up;
    upDirection.normalize();

    Vec3 zAxis;
    // z points from target to eye, so the view looks down -z. Example: eye (0,0,5), target at the
    // origin and up (0,1,0) give z = (0,0,1), x = (1,0,0), y = (0,1,0) and m[14] = -5.
    Vec3::subtract(eye, target, &zAxis);
    zAxis.normalize();

    Vec3 xAxis;
    Vec3::cross(upDirection, zAxis, &xAxis);
    xAxis.normalize();

    Vec3 yAxis;
    // Recomputing y from z and x makes the axes perpendicular even when up is not.
    Vec3::cross(zAxis, xAxis, &yAxis);
    yAxis.normalize();

    float* d = dst->m;
    d[0] = xAxis.x;
    d[1] = yAxis.x;
    d[2] = zAxis.x;
    d[3] = 0.0f;
    d[4] = xAxis.y;
    d[5] = yAxis.y;
    d[6] = zAxis.y;
    d[7] = 0.0f;
    d[8] = xAxis.z;
    d[9] = yAxis.z;
    d[10] = zAxis.z;
    d[11] = 0.0f;
    // The negated projections of eye onto the axes put the eye at the view-space origin.
    d[12] = -Vec3::dot(xAxis, eye);
    d[13] = -Vec3::dot(yAxis, eye);
    d[14] = -Vec3::dot(zAxis, eye);
    d[15] = 1.0f;
}

void Mat4::createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY,
                        float targetZ, float upX, float upY, float upZ, Mat4* dst) {
    createLookAt(Vec3(eyeX, eyeY, eyeZ), Vec3(targetX, targetY, targetZ), Vec3(upX, upY, upZ),
                 dst);
}

void Mat4::createPerspective(float fieldOfView, float aspectRatio, float zNear, float zFar,
                             Mat4* dst) {
    const float halfAngle = fieldOfView * kDegreesToRadians * 0.5f;
    // At a multiple of 90 degrees tan is 0 or unbounded and there is no projection. The
    // remainder lands near 0 just above a multiple and near 90 degrees just below one, where
    // rounding of the degree conversion can put an exact multiple.
    const float remainder = std::fabs(std::fmod(halfAngle, kHalfPi));
    // Example: fieldOfView 180 gives halfAngle ≈ π/2 and remainder ≈ π/2, so it returns. A
    // fieldOfView of 0 gives remainder 0 and also returns.
    if (remainder < kRightAngleTolerance || kHalfPi - remainder < kRightAngleTolerance) return;

    // Example: fieldOfView 60 gives f = 1/tan(30°) ≈ 1.732, and aspectRatio 1.5 gives m[0] ≈
    // 1.155.
    const float f = 1.0f / std::tan(halfAngle);
    const float k = 1.0f / (zFar - zNear);
    std::memset(dst->m, 0, sizeof(dst->m));
    dst->m[0] = f / aspectRatio;
    dst->m[5] = f;
    dst->m[10] = -(zNear + zFar) * k;
    // This copies -z into w for the perspective divide. With zNear 1 and zFar 100, m[10] ≈ -1.0202
    // and m[14] ≈ -2.0202, so z = -1 maps to z' = -1 with w = 1.
    dst->m[11] = -1.0f;
    dst->m[14] = -2.0f * zFar * zNear * k;
}

void Mat4::createOrthographicOffCenter(float left, float right, float bottom, float top,
                                       float zNear, float zFar, Mat4* dst) {
    // Maps x from left..right and y from bottom..top onto -1..1. Example: left 0, right 480 gives
    // m[0] = 2/480 and m[12] = -1, so x = 480 maps to 1. z = -zNear maps to -1.
    std::memset(dst->m, 0, sizeof(dst->m));
    dst->m[0] = 2.0f / (right - left);
    dst->m[5] = 2.0f / (top - bottom);
    dst->m[10] = 2.0f / (zNear - zFar);
    dst->m[12] = (left + right) / (left - right);
    dst->m[13] = (top + bottom) / (bottom - top);
    dst->m[14] = (zNear + zFar) / (zNear - zFar);
    dst->m[15] = 1.0f;
}

void Mat4::createRotationX(float angle, Mat4* dst) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    *dst = IDENTITY;
    dst->m[5] = c;
    // (0, 1, 0) maps to (0, cos, sin).
    dst->m[6] = s;
    dst->m[9] = -s;
    dst->m[10] = c;
}

void Mat4::createRotationY(float angle, Mat4* dst) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    *dst = IDENTITY;
    dst->m[0] = c;
    // x maps to (cos, 0, -sin) and z to (sin, 0, cos). Example: at π/2, z maps onto x.
    dst->m[2] = -s;
    dst->m[8] = s;
    dst->m[10] = c;
}

}  // namespace tovik
