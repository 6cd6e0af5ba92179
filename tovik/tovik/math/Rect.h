#pragma once
// An axis-aligned rectangle: its bottom-left origin and its size.

#include "tovik/math/Size.h"
#include "tovik/math/Vec2.h"

namespace tovik {

class Rect {
public:
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float width, float height)
        : origin(x, y), size(width, height) {}

    void setRect(float x, float y, float width, float height);

    float getMinX() const { return origin.x; }
    float getMidX() const { return origin.x + size.width / 2.0f; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMidY() const { return origin.y + size.height / 2.0f; }
    float getMaxY() const { return origin.y + size.height; }

    // Origin by Vec2::equals, width and height within the float epsilon.
    bool equals(const Rect& other) const;
    // Points on the edges count as inside.
    bool containsPoint(const Vec2& point) const;
    // Rectangles that only share an edge intersect.
    bool intersectsRect(const Rect& other) const;

    static const Rect ZERO;
};

inline constexpr Rect Rect::ZERO{0.0f, 0.0f, 0.0f, 0.0f};

}  // namespace tovik
