/*
 * Parses geometry text. parsePair pulls two floats from the first brace pair, and the point and
 * size parsers call it on the whole text. RectFromString finds the outer braces, splits their
 * content at the comma after the first closing brace, and parses each half as a pair. Any rejected
 * piece gives the zero value.
 */
#include "tovik/base/GeometryStrings.h"

#include "tovik/base/Utils.h"

namespace tovik {

namespace {

// Reads the pair inside the first "{...}" of text: exactly two non-empty pieces separated by one
// ",", with no further brace inside. Text around the braces is ignored.
bool parsePair(const std::string& text, float& first, float& second) {
    if (text.empty()) return false;
    const size_t open = text.find('{');
    const size_t close = text.find('}');
    // Example: "a{3,4}b" gives the inner text "3,4", so first is 3 and second is 4.
    if (open == std::string::npos || close == std::string::npos || close < open) return false;
    const std::string inner = text.substr(open + 1, close - open - 1);
    if (inner.empty() || inner.find_first_of("{}") != std::string::npos) return false;
    const size_t comma = inner.find(',');
    if (comma == std::string::npos || inner.find(',', comma + 1) != std::string::npos) return false;
    const std::string firstPiece = inner.substr(0, comma);
    const std::string secondPiece = inner.substr(comma + 1);
    if (firstPiece.empty() || secondPiece.empty()) return false;
    first = static_cast<float>(utils::atof(firstPiece.c_str()));
    second = static_cast<float>(utils::atof(secondPiece.c_str()));
    return true;
}

}  // namespace

Rect RectFromString(const std::string& text) {
    if (text.empty()) return Rect::ZERO;
    // The outer braces: the first "{" and the third "}".
    const size_t open = text.find('{');
    if (open == std::string::npos) return Rect::ZERO;
    size_t close = std::string::npos;
    size_t from = 0;
    // Example: in "{{1,2},{3,4}}" the closing braces sit at 5, 11 and 12, so close is 12 and
    // content is "{1,2},{3,4}".
    for (int i = 0; i < 3; ++i) {
        close = text.find('}', from);
        if (close == std::string::npos) return Rect::ZERO;
        from = close + 1;
    }
    if (close < open) return Rect::ZERO;
    const std::string content = text.substr(open + 1, close - open - 1);

    const size_t pointEnd = content.find('}');
    if (pointEnd == std::string::npos) return Rect::ZERO;
    // In "{1,2},{3,4}" pointEnd is 4 and the comma is 5, so "{1,2}" and "{3,4}" go to parsePair.
    const size_t comma = content.find(',', pointEnd);
    if (comma == std::string::npos) return Rect::ZERO;

    float x = 0, y = 0, width = 0, height = 0;
    if (!parsePair(content.substr(0, comma), x, y) || !parsePair(content.substr(comma + 1), width, height)) {
        return Rect::ZERO;
    }
    return Rect(x, y, width, height);
}

Vec2 PointFromString(const std::string& text) {
    float x = 0, y = 0;
    if (!parsePair(text, x, y)) return Vec2::ZERO;
    return Vec2(x, y);
}

Size SizeFromString(const std::string& text) {
    float width = 0, height = 0;
    if (!parsePair(text, width, height)) return Size::ZERO;
    return Size(width, height);
}

}  // namespace tovik
