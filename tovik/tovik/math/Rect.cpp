/*
 * Rect's out-of-line members: a setter, tolerant equality, and closed-interval containment and
 * overlap tests built on the min/max getters.
 */
#include "tovik/math/Rect.h"

#include <cmath>

namespace tovik {

void Rect::setRect(float x, float y, float width, float height) {
    origin.x = x;
    origin.y = y;
    size.width = width;
    size.height = height;
}

bool Rect::equals(const Rect& other) const {
    return origin.equals(other.origin) && size.equals(other.size);
}

bool Rect::containsPoint(const Vec2& point) const {
    return point.x >= getMinX() && point.x <= getMaxX() && point.y >= getMinY() &&
           point.y <= getMaxY();
}

bool Rect::intersectsRect(const Rect& other) const {
    // Only a strict gap separates two rectangles. Example: (0,0,1,1) and (1,0,1,1) share x = 1 and
    // intersect.
    return !(getMaxX() < other.getMinX() || other.getMaxX() < getMinX() ||
             getMaxY() < other.getMinY() || other.getMaxY() < getMinY());
}

}  // namespace tovik
