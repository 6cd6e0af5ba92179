#pragma once
// One finger on the screen, as the GL view tracks it in one of its five touch slots.
// Points are design-resolution points with the origin at the top-left and y downward.

#include "tovik/base/Ref.h"
#include "tovik/math/Vec2.h"

namespace tovik {

class Touch : public Ref {
public:
    // How a layer receives touches: one listener call per touch, or all touches at once.
    enum class DispatchMode : int32_t {
        ALL_AT_ONCE = 0,
        ONE_BY_ONE = 1,
    };

    Touch() = default;
    ~Touch() override;

    // Only the GL view updates touches: the previous point takes the old current point (the zero
    // point for a new touch), and the first point given becomes the start point for good.
    void setTouchInfo(int id, float x, float y);

    // The current point in GL coordinates (origin bottom-left, y upward), through the director.
    Vec2 getLocation() const;

    int getId() const { return _id; }
    bool isStartPointCaptured() const { return _startPointCaptured; }
    const Vec2& getStartLocationInView() const { return _startPoint; }
    const Vec2& getLocationInView() const { return _point; }
    const Vec2& getPreviousLocationInView() const { return _prevPoint; }

private:
    int _id = 0;
    bool _startPointCaptured = false;
    Vec2 _startPoint;
    Vec2 _point;
    Vec2 _prevPoint;
};

}  // namespace tovik
