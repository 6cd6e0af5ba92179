/*
 * Color3B's conversion from and comparisons with Color4B, out of line because its header only
 * forward-declares Color4B.
 */
#include "tovik/math/Color3B.h"

#include "tovik/math/Color4B.h"

namespace tovik {

Color3B::Color3B(const Color4B& color) : r(color.r), g(color.g), b(color.b) {}

bool Color3B::operator==(const Color4B& other) const {
    // An alpha below 255 makes the colours unequal even when r, g and b match.
    return r == other.r && g == other.g && b == other.b && other.a == 255;
}

bool Color3B::operator!=(const Color4B& other) const {
    return !(*this == other);
}

}  // namespace tovik
