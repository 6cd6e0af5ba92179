#pragma once
// Parsers for geometry written as text in sprite sheets: "{x,y}" for points and sizes and
// "{{x,y},{w,h}}" for rectangles. Text they don't accept gives the zero value.

#include <string>

#include "tovik/math/Rect.h"
#include "tovik/math/Size.h"
#include "tovik/math/Vec2.h"

namespace tovik {

Rect RectFromString(const std::string& text);
Vec2 PointFromString(const std::string& text);
Size SizeFromString(const std::string& text);

}  // namespace tovik
