#pragma once
// A width and a height in floats (points, or pixels where a texture or frame buffer is meant).

namespace tovik {

class Size {
public:
    float width = 0.0f;
    float height = 0.0f;

    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}

    void setSize(float w, float h) {
        width = w;
        height = h;
    }

    Size operator+(const Size& other) const { return Size(width + other.width, height + other.height); }
    Size operator-(const Size& other) const { return Size(width - other.width, height - other.height); }
    Size operator*(float factor) const { return Size(width * factor, height * factor); }

    // True when width and height each differ by less than the float epsilon.
    bool equals(const Size& other) const;

    static const Size ZERO;
};

inline constexpr Size Size::ZERO{0.0f, 0.0f};

}  // namespace tovik
