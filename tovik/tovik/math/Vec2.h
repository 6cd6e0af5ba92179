#pragma once
// A 2D point or direction of two 32-bit floats.

#include <cmath>

namespace tovik {

// The largest gap at which two float components still count as equal.
constexpr float kFloatEpsilon = 1.1920929e-7f;

class Vec2 {
public:
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float xx, float yy) : x(xx), y(yy) {}

    void add(const Vec2& v) { x += v.x; y += v.y; }
    void subtract(const Vec2& v) { x -= v.x; y -= v.y; }
    void scale(float factor) { x *= factor; y *= factor; }

    float length() const;
    float lengthSquared() const { return x * x + y * y; }
    // A unit vector in the same direction; a vector too short to have a direction comes back as it is.
    Vec2 getNormalized() const;
    // True when both components differ by less than kFloatEpsilon.
    // Inline: placement setters and the transform test it on every call.
    bool equals(const Vec2& v) const {
        return std::fabs(x - v.x) < kFloatEpsilon && std::fabs(y - v.y) < kFloatEpsilon;
    }

    Vec2 operator+(const Vec2& v) const { return Vec2(x + v.x, y + v.y); }
    Vec2 operator-(const Vec2& v) const { return Vec2(x - v.x, y - v.y); }
    Vec2 operator-() const { return Vec2(-x, -y); }
    Vec2 operator*(float factor) const { return Vec2(x * factor, y * factor); }
    Vec2& operator+=(const Vec2& v) { add(v); return *this; }
    Vec2& operator-=(const Vec2& v) { subtract(v); return *this; }
    Vec2& operator*=(float factor) { scale(factor); return *this; }
    // Exact comparison; use equals() to allow for rounding.
    bool operator==(const Vec2& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vec2& v) const { return !(*this == v); }

    static const Vec2 ZERO;
    static const Vec2 ANCHOR_MIDDLE;
    static const Vec2 ANCHOR_BOTTOM_LEFT;
    static const Vec2 ANCHOR_TOP_LEFT;
};

// Constant-initialised, so other static objects may use them during start-up.
inline constexpr Vec2 Vec2::ZERO{0.0f, 0.0f};
inline constexpr Vec2 Vec2::ANCHOR_MIDDLE{0.5f, 0.5f};
inline constexpr Vec2 Vec2::ANCHOR_BOTTOM_LEFT{0.0f, 0.0f};
inline constexpr Vec2 Vec2::ANCHOR_TOP_LEFT{0.0f, 1.0f};

}  // namespace tovik
