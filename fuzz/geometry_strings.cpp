// Geometry strings from sprite sheets: any text gives a value, never a crash; text without the
// braces a form needs gives zero.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tovik/base/GeometryStrings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const tovik::Rect rect = tovik::RectFromString(text);
    const tovik::Vec2 point = tovik::PointFromString(text);
    const tovik::Size sizeValue = tovik::SizeFromString(text);
    const bool hasBraces = text.find('{') != std::string::npos && text.find('}') != std::string::npos;
    if (!hasBraces && (point.x != 0 || point.y != 0 || sizeValue.width != 0 || sizeValue.height != 0 ||
                       rect.origin.x != 0 || rect.size.width != 0)) {
        std::abort();
    }
    return 0;
}
