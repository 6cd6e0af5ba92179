#pragma once
// The space a widget keeps around itself inside a layout, in points.

namespace tovik {
namespace ui {

struct Margin {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;

    Margin() = default;
    Margin(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}

    void setMargin(float l, float t, float r, float b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    bool equals(const Margin& other) const {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }

    static const Margin ZERO;
};

inline const Margin Margin::ZERO{};

}  // namespace ui
}  // namespace tovik
