/*
 * Checks the 4x4 matrix type: storage order, products, translation, inversion, point and vector
 * transforms, and the orthographic, perspective, look-at and rotation builders. The constructor
 * takes its sixteen arguments row by row, while m stores them column by column, and the helpers
 * and expected matrices rely on that. Products are checked against hand-worked numbers, and their
 * order is shown by transforming points. Several tests check that a builder or inverse leaves its
 * destination unchanged when the input has no valid result.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tovik/math/Mat4.h"

namespace tovik {
namespace {

constexpr float kPi = 3.14159265358979f;

// A tolerance of 0 demands exact equality element by element.
void expectMat4Near(const Mat4& actual, const Mat4& expected, float tolerance = 1e-5f) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "m[" << i << "]";
}

void expectVec3Near(const Vec3& actual, const Vec3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Arguments are rows, so x, y and z form the last column and land in m[12], m[13] and m[14].
Mat4 translation(float x, float y, float z) {
    return Mat4(1, 0, 0, x,
                0, 1, 0, y,
                0, 0, 1, z,
                0, 0, 0, 1);
}

Mat4 scaling(float x, float y, float z) {
    return Mat4(x, 0, 0, 0,
                0, y, 0, 0,
                0, 0, z, 0,
                0, 0, 0, 1);
}

// Rows 1 2 3 4 / 5 6 7 8 / ...: its square is easy to work out by hand.
const Mat4 kCounting(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);

TEST(Mat4Test, ConstructionIsColumnMajor) {
    expectMat4Near(Mat4(), Mat4::IDENTITY, 0);
    // The diagonal of a column-major 4x4 sits at indices 0, 5, 10 and 15, exactly where i % 5 is
    // 0.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Mat4::IDENTITY.m[i], (i % 5 == 0) ? 1.0f : 0.0f);

    EXPECT_EQ(kCounting.m[0], 1);
    // m[1] is 5, the first value of the second row, so m walks down columns.
    EXPECT_EQ(kCounting.m[1], 5);
    EXPECT_EQ(kCounting.m[3], 13);
    EXPECT_EQ(kCounting.m[4], 2);
    EXPECT_EQ(kCounting.m[12], 4);
    EXPECT_EQ(kCounting.m[15], 16);

    const Mat4 t = translation(7, 8, 9);
    EXPECT_EQ(t.m[12], 7);
    EXPECT_EQ(t.m[13], 8);
    EXPECT_EQ(t.m[14], 9);

    const float raw[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    Mat4 fromArray;
    fromArray.set(raw);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(fromArray.m[i], raw[i]);
    fromArray.setIdentity();
    expectMat4Near(fromArray, Mat4::IDENTITY, 0);
}

TEST(Mat4Test, MultiplyMatchesHandComputedProduct) {
    // Each entry is a row of kCounting dotted with a column: 1 * 1 + 2 * 5 + 3 * 9 + 4 * 13 = 90.
    const Mat4 square(90, 100, 110, 120,
                      202, 228, 254, 280,
                      314, 356, 398, 440,
                      426, 484, 542, 600);
    Mat4 product;
    Mat4::multiply(kCounting, kCounting, &product);
    expectMat4Near(product, square, 0);
    expectMat4Near(kCounting * kCounting, square, 0);

    // The destination may be an operand.
    Mat4 aliased = kCounting;
    // Destination and both operands are the same matrix; the product must match the unaliased one.
    Mat4::multiply(aliased, aliased, &aliased);
    expectMat4Near(aliased, square, 0);

    Mat4 scaled;
    // The scalar form multiplies every element, including the last row.
    Mat4::multiply(kCounting, -2.0f, &scaled);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(scaled.m[i], -2.0f * kCounting.m[i]);
}

TEST(Mat4Test, MultiplyOrderAppliesRightOperandFirst) {
    // translate x scale: scale first, then translate.
    Mat4 translateThenScale = translation(1, 2, 3);
    // The member multiply post-multiplies, giving T * S: (1, 1, 1) is scaled to (2, 3, 4) and then
    // moved to (3, 5, 7).
    translateThenScale.multiply(scaling(2, 3, 4));
    Vec3 p(1, 1, 1);
    translateThenScale.transformPoint(&p);
    expectVec3Near(p, Vec3(3, 5, 7));

    Mat4 scaleThenTranslate = scaling(2, 3, 4);
    scaleThenTranslate.multiply(translation(1, 2, 3));
    p = Vec3(1, 1, 1);
    scaleThenTranslate.transformPoint(&p);
    // S * T moves first to (2, 3, 4) and then scales to (4, 9, 16).
    expectVec3Near(p, Vec3(4, 9, 16));
}

TEST(Mat4Test, TranslatePostMultiplies) {
    Mat4 m;
    m.translate(1, 2, 3);
    expectMat4Near(m, translation(1, 2, 3), 0);

    Mat4 scaled = scaling(2, 3, 4);
    scaled.translate(1, 2, 3);
    // The translation column becomes S times (1, 2, 3): (2, 6, 12).
    EXPECT_EQ(scaled.m[12], 2);
    EXPECT_EQ(scaled.m[13], 6);
    EXPECT_EQ(scaled.m[14], 12);
    EXPECT_EQ(scaled.m[15], 1);
    expectMat4Near(scaled, scaling(2, 3, 4) * translation(1, 2, 3), 0);

    // A general matrix: the same as multiplying by the translation.
    Mat4 general = kCounting;
    general.translate(-1, 0.5f, 2);
    expectMat4Near(general, kCounting * translation(-1, 0.5f, 2), 0);
}

TEST(Mat4Test, InverseOfKnownMatrices) {
    // (translate x scale)^-1 = scale^-1 x translate^-1.
    Mat4 m = translation(1, 2, 3) * scaling(2, 4, 8);
    ASSERT_TRUE(m.inverse());
    // The scale inverts to 0.5, 0.25 and 0.125, and the translation becomes -(1, 2, 3) scaled by
    // those: -0.5, -0.5, -0.375.
    expectMat4Near(m, Mat4(0.5f, 0, 0, -0.5f,
                           0, 0.25f, 0, -0.5f,
                           0, 0, 0.125f, -0.375f,
                           0, 0, 0, 1));

    const Mat4 dense(2, 0, 1, 3,
                     1, 3, 0, 2,
                     0, 1, 4, 1,
                     3, 2, 1, 5);
    Mat4 inverse = dense;
    ASSERT_TRUE(inverse.inverse());
    expectMat4Near(dense * inverse, Mat4::IDENTITY);
    expectMat4Near(inverse * dense, Mat4::IDENTITY);
    // getInversed must equal the in-place inverse exactly.
    expectMat4Near(dense.getInversed(), inverse, 0);

    Mat4 rotation;
    Mat4::createRotationX(0.7f, &rotation);
    const Mat4 rigid = translation(5, -3, 2) * rotation;
    expectMat4Near(rigid * rigid.getInversed(), Mat4::IDENTITY);
}

TEST(Mat4Test, InverseOfSingularMatrixLeavesItUnchanged) {
    const Mat4 zeroRow(1, 2, 3, 4,
                       0, 0, 0, 0,
                       5, 6, 7, 8,
                       9, 1, 2, 3);
    // The counting matrix has linearly dependent rows; the last one's determinant is 1e-39.
    const Mat4 singular[] = {zeroRow, kCounting, scaling(1e-13f, 1e-13f, 1e-13f)};
    for (const Mat4& s : singular) {
        Mat4 m = s;
        // inverse reports failure and leaves m as it was, and getInversed returns the matrix
        // unchanged.
        EXPECT_FALSE(m.inverse());
        expectMat4Near(m, s, 0);
        expectMat4Near(s.getInversed(), s, 0);
    }
    // Small but above the threshold still inverts.
    Mat4 small = scaling(1e-10f, 1e-10f, 1e-10f);
    // Its determinant is 1e-30, so the threshold lies between 1e-39 and 1e-30.
    EXPECT_TRUE(small.inverse());
    EXPECT_NEAR(small.m[0], 1e10f, 1e4f);
}

TEST(Mat4Test, TransformPointAndVector) {
    const Mat4 m = translation(1, 2, 3) * scaling(2, 2, 2);
    Vec3 out;
    m.transformPoint(Vec3(1, 1, 1), &out);
    expectVec3Near(out, Vec3(3, 4, 5));
    // A direction (w = 0) ignores the translation.
    m.transformVector(1, 1, 1, 0, &out);
    expectVec3Near(out, Vec3(2, 2, 2));
    // The last component scales the translation: 2 + 2 * 1, 2 + 2 * 2 and 2 + 2 * 3 give (4, 6,
    // 8).
    m.transformVector(1, 1, 1, 2, &out);
    expectVec3Near(out, Vec3(4, 6, 8));

    // The full product reaches w, which a perspective matrix fills with -z.
    Mat4 perspective;
    Mat4::createPerspective(90, 1, 1, 100, &perspective);
    Vec4 v(0, 0, -10, 1);
    // A point at z = -10 gets w = 10.
    perspective.transformVector(&v);
    EXPECT_NEAR(v.w, 10, 1e-5);
    Vec4 copy;
    kCounting.transformVector(Vec4(1, 0, 0, 1), &copy);
    // Multiplying by (1, 0, 0, 1) adds the first and last entries of each row.
    EXPECT_EQ(copy.x, 1 + 4);
    EXPECT_EQ(copy.y, 5 + 8);
    EXPECT_EQ(copy.z, 9 + 12);
    EXPECT_EQ(copy.w, 13 + 16);
}

TEST(Mat4Test, OrthographicOffCenterMapsWindowToClipSpace) {
    const float w = 640, h = 960;
    Mat4 ortho;
    Mat4::createOrthographicOffCenter(0, w, 0, h, -1024, 1024, &ortho);
    struct Case { Vec3 in; Vec3 out; };
    const Case cases[] = {
        {{w, h, 0}, {1, 1, 0}},
        {{0, 0, 0}, {-1, -1, 0}},
        {{w / 2, h / 2, 0}, {0, 0, 0}},
        {{w, 0, 1024}, {1, -1, -1}},   // z = -near lands on the near plane
        {{0, h, -1024}, {-1, 1, 1}},
    };
    for (const Case& c : cases) {
        Vec3 out;
        ortho.transformPoint(c.in, &out);
        expectVec3Near(out, c.out);
    }
    // No projective part: the bottom row stays (0, 0, 0, 1), so w is unchanged.
    EXPECT_EQ(ortho.m[15], 1);
    EXPECT_EQ(ortho.m[3], 0);
}

TEST(Mat4Test, PerspectiveElements) {
    Mat4 p;
    Mat4::createPerspective(60, 1.5f, 10, 1000, &p);
    Mat4 expected;
    for (float& e : expected.m) e = 0;
    // f is 1 / tan of half the field of view, so 60 degrees gives tan of pi / 6.
    const float f = 1.0f / std::tan(kPi / 6);
    expected.m[0] = f / 1.5f;
    expected.m[5] = f;
    // -(far + near) / (far - near) and -2 far near / (far - near) with near 10 and far 1000.
    expected.m[10] = -1010.0f / 990.0f;
    expected.m[11] = -1;
    expected.m[14] = -20000.0f / 990.0f;
    expectMat4Near(p, expected);

    // The near and far planes land on -1 and +1 after the perspective divide.
    Vec4 nearPoint(0, 0, -10, 1), farPoint(0, 0, -1000, 1);
    p.transformVector(&nearPoint);
    p.transformVector(&farPoint);
    // At z = -10: z' = 10100 / 990 - 20000 / 990 = -10 and w = 10, giving -1; at z = -1000 the
    // same steps give 1000 / 1000 = 1.
    EXPECT_NEAR(nearPoint.z / nearPoint.w, -1, 1e-5);
    EXPECT_NEAR(farPoint.z / farPoint.w, 1, 1e-4);
}

TEST(Mat4Test, PerspectiveAtRightAnglesLeavesDestinationUntouched) {
    // Half angles of 90, 0, 180, -90 and 270 degrees make the tangent zero or infinite, so no
    // finite f exists and dst must keep kCounting.
    for (float fieldOfView : {180.0f, 0.0f, 360.0f, -180.0f, 540.0f}) {
        Mat4 dst = kCounting;
        Mat4::createPerspective(fieldOfView, 1.5f, 1, 100, &dst);
        expectMat4Near(dst, kCounting, 0);
        for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(dst.m[i])) << fieldOfView;
    }
}

TEST(Mat4Test, LookAt) {
    struct Case { Vec3 eye, target, up; Vec3 point, expected; };
    const Case cases[] = {
        // Looking down -z from +5: a pure translation.
        {{0, 0, 5}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, -5}},
        {{0, 0, 5}, {0, 0, 0}, {0, 3, 0}, {1, 2, 0}, {1, 2, -5}},  // up need not be unit length
        // Looking down -x from +5: world +z is the camera's left.
        {{5, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, -5}},
        {{5, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, -5}},
        // The director's 3D view: the eye above the middle of the window.
        {{160, 240, 415.7f}, {160, 240, 0}, {0, 1, 0}, {320, 480, 0}, {160, 240, -415.7f}},
    };
    for (const Case& c : cases) {
        Mat4 view;
        Mat4::createLookAt(c.eye, c.target, c.up, &view);
        Vec3 out;
        view.transformPoint(c.point, &out);
        expectVec3Near(out, c.expected, 1e-4f);

        Mat4 fromFloats;
        Mat4::createLookAt(c.eye.x, c.eye.y, c.eye.z, c.target.x, c.target.y, c.target.z,
                           c.up.x, c.up.y, c.up.z, &fromFloats);
        // The float overload must build exactly the same matrix as the vector one.
        expectMat4Near(fromFloats, view, 0);
    }
}

TEST(Mat4Test, PerspectiveTimesLookAtMapsTheWindowPlaneOntoTheScreen) {
    // With the eye at (h / 2) / tan(30 degrees) and a 60 degree field of view, the plane z = 0
    // fills the viewport exactly.
    const float w = 640, h = 960;
    // The half-height over tan of 30 degrees, about 831.4, so a 60 degree view spans exactly h at
    // z = 0.
    const float zEye = (h / 2) / std::tan(kPi / 6);
    Mat4 projection;
    // The far plane at zEye + h / 2 keeps the plane z = 0 inside the depth range.
    Mat4::createPerspective(60, w / h, 10, zEye + h / 2, &projection);
    Mat4 view;
    Mat4::createLookAt(Vec3(w / 2, h / 2, zEye), Vec3(w / 2, h / 2, 0), Vec3(0, 1, 0), &view);
    const Mat4 viewProjection = projection * view;
    const struct { float x, y, ndcX, ndcY; } cases[] = {
        {w, h, 1, 1}, {0, 0, -1, -1}, {w / 2, h / 2, 0, 0}, {w / 4, h, -0.5f, 1}};
    for (const auto& c : cases) {
        Vec4 clip(c.x, c.y, 0, 1);
        viewProjection.transformVector(&clip);
        EXPECT_NEAR(clip.x / clip.w, c.ndcX, 1e-4);
        EXPECT_NEAR(clip.y / clip.w, c.ndcY, 1e-4);
    }
}

TEST(Mat4Test, Rotations) {
    Mat4 rx;
    // Rotation by a half pi about x sends +y to +z and +z to -y, leaving x fixed.
    Mat4::createRotationX(kPi / 2, &rx);
    Vec3 out;
    rx.transformPoint(Vec3(0, 1, 0), &out);
    expectVec3Near(out, Vec3(0, 0, 1));
    rx.transformPoint(Vec3(0, 0, 1), &out);
    expectVec3Near(out, Vec3(0, -1, 0));
    rx.transformPoint(Vec3(1, 0, 0), &out);
    expectVec3Near(out, Vec3(1, 0, 0));

    Mat4 ry;
    // About y, +x goes to -z and +z to +x.
    Mat4::createRotationY(kPi / 2, &ry);
    ry.transformPoint(Vec3(1, 0, 0), &out);
    expectVec3Near(out, Vec3(0, 0, -1));
    ry.transformPoint(Vec3(0, 0, 1), &out);
    expectVec3Near(out, Vec3(1, 0, 0));

    Mat4 ry0 = kCounting;
    // The builder overwrites every element: starting from kCounting, a zero angle still gives
    // exactly the identity.
    Mat4::createRotationY(0, &ry0);
    expectMat4Near(ry0, Mat4::IDENTITY, 0);
}

}  // namespace
}  // namespace tovik
