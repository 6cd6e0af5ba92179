/*
 * Implements the vector operations that are not inline: the dot and cross products, subtraction
 * into an output vector, and normalising in place.
 */
#include "tovik/math/Vec3.h"

#include <cmath>

namespace tovik {

float Vec3::dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

void Vec3::cross(const Vec3& a, const Vec3& b, Vec3* dst) {
    // Computed into locals first because dst may be a or b.
    const float x = a.y * b.z - a.z * b.y;
    const float y = a.z * b.x - a.x * b.z;
    const float z = a.x * b.y - a.y * b.x;
    dst->x = x;
    dst->y = y;
    dst->z = z;
}

void Vec3::subtract(const Vec3& a, const Vec3& b, Vec3* dst) {
    dst->x = a.x - b.x;
    dst->y = a.y - b.y;
    dst->z = a.z - b.z;
}

void Vec3::normalize() {
    const float squared = lengthSquared();
    // A vector already of exactly unit length skips the square root and the division.
    if (squared == 1.0f) return;
    const float n = std::sqrt(squared);
    // A zero vector, or one shorter than 2e-37, is left unchanged rather than divided by its
    // length.
    if (n < 2e-37f) return;
    const float inverse = 1.0f / n;
    x *= inverse;
    y *= inverse;
    z *= inverse;
}

}  // namespace tovik
