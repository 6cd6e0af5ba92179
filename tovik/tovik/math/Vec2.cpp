#include "tovik/math/Vec2.h"

#include <cmath>

namespace tovik {

float Vec2::length() const {
    return std::sqrt(lengthSquared());
}

Vec2 Vec2::getNormalized() const {
    const float squared = lengthSquared();
    // A unit vector is returned untouched so that repeated normalising does not drift.
    if (squared == 1.0f) return *this;
    const float n = std::sqrt(squared);
    // Too short to have a direction: dividing would blow up to infinity or NaN.
    if (n < 2e-37f) return *this;
    const float inverse = 1.0f / n;
    return Vec2(x * inverse, y * inverse);
}

}  // namespace tovik
