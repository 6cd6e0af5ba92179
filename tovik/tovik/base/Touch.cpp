/*
 * Stores one touch's view points as the GL view reports them, and converts the current point to GL
 * coordinates through the engine context.
 */
#include "tovik/base/Touch.h"

#include "tovik/base/EngineContext.h"

namespace tovik {

Touch::~Touch() = default;

Vec2 Touch::getLocation() const { return EngineContext::get()->convertToGL(_point); }

void Touch::setTouchInfo(int id, float x, float y) {
    _id = id;
    _prevPoint = _point;
    _point.x = x;
    _point.y = y;
    if (!_startPointCaptured) {
        _startPoint = _point;
        _startPointCaptured = true;
    }
}

}  // namespace tovik
