#pragma once
// The description of a text that labels and textures hand to the system-font rasteriser.

#include <cstdint>
#include <string>

#include "tovik/math/Color3B.h"
#include "tovik/math/Size.h"

namespace tovik {

enum class TextHAlignment { LEFT = 0, CENTER = 1, RIGHT = 2 };
enum class TextVAlignment { TOP = 0, CENTER = 1, BOTTOM = 2 };

struct FontShadow {
    bool enabled = false;
    Size offset;
    float blur = 0.0f;
    float opacity = 0.0f;
};

struct FontStroke {
    bool enabled = false;
    Color3B color = Color3B::BLACK;
    float size = 0.0f;
};

struct FontDefinition {
    std::string fontName;
    int32_t fontSize = 0;
    TextHAlignment alignment = TextHAlignment::CENTER;
    TextVAlignment vertAlignment = TextVAlignment::TOP;
    // Zero in either direction leaves the text unbounded that way.
    Size dimensions;
    Color3B fontFillColor = Color3B::WHITE;
    FontShadow shadow;
    FontStroke stroke;
};

}  // namespace tovik
