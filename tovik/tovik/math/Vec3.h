#pragma once
// A 3D point or direction of three 32-bit floats.

namespace tovik {

class Vec3 {
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}

    static float dot(const Vec3& a, const Vec3& b);
    // dst may alias a or b.
    static void cross(const Vec3& a, const Vec3& b, Vec3* dst);
    static void subtract(const Vec3& a, const Vec3& b, Vec3* dst);

    float lengthSquared() const { return x * x + y * y + z * z; }
    // Scales to unit length in place; a vector too short to have a direction stays as it is.
    void normalize();
};

}  // namespace tovik
