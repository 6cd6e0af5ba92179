#pragma once
// Hands touches to the views over the game before the scene sees them. A touch that begins on a
// view with a tap handler, or on a view that blocks touches, belongs to the views until it ends:
// the scene never hears of it, and when it ends inside the view it began on, that view is
// tapped. Any other touch goes on to the scene. Positions are in view points, y downward.

#include <cstdint>
#include <vector>

#include "tovik/platform/linux/GLHost.h"

class PlatformView;

class OverlayTouchRouter {
public:
    // Takes the touches of one event over `root` (null takes none); returns those the scene
    // should still get.
    std::vector<tovik::PlatformTouch> route(PlatformView* root, tovik::EventTouch::EventCode phase,
                                            const std::vector<tovik::PlatformTouch>& touches);

    // The front-most view under `point` that takes touches (a tap handler or blocking), or null.
    static PlatformView* hitTest(PlatformView* root, double x, double y);

    ~OverlayTouchRouter();

private:
    struct Captured {
        intptr_t identity;
        PlatformView* view;  // retained while the touch lasts
    };
    std::vector<Captured> _captured;
};
