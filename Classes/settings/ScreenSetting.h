#pragma once
// Screen selection: chosen once at launch, how the game's fixed layout maps onto the device.
//
// Everything the game lays out is in design points, 640 wide on phones (as high as the
// screen's shape makes it) and 768 x 1024 on tablets, fitted into the frame. The resource row
// picks the directory whose images match the screen's pixel density and the content scale
// factor (image pixels per design point) that goes with it. The search paths put the current
// language's subdirectory of that directory first, then the default language's (when it is
// another), then the directory itself; the engine adds the resource root last.
//
// init must run after the string tables are loaded: the search paths take the language codes
// of the Localizer. All state is static; main thread only.

#include <string>

#include "tovik/math/Size.h"

namespace tovik {
class GLView;
}

// One row of resources: the screen size in pixels it was drawn for, its directory and its
// content scale factor.
struct ResourceDescriptor {
    tovik::Size size;
    std::string directory;
    float scale = 0;
};

class ScreenSetting {
public:
    // Chooses the design size, resource row, content scale and search paths for the view's frame
    // and applies them to the view, the director and the file utilities. A null view, or one
    // whose frame has no area, changes nothing.
    static void init(tovik::GLView* view);

    static tovik::Size designSize() { return _designSize; }
    // The visible size of the director's view; with the fit policy, the design size.
    static tovik::Size visibleSize();

private:
    static tovik::Size _designSize;
    static ResourceDescriptor _resourceDescriptor;
    static float _contentScaleFactor;
    static float _resolutionScale;
    static bool _initialized;
};
