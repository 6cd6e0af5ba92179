#pragma once
// What the platform layer asks of the engine above it: the GL view, the event dispatcher the
// view's touches go to, and the frame the display link and the view's relayout run.

#include "tovik/base/EngineContext.h"
#include "tovik/math/Size.h"

namespace tovik {

class EventDispatcher;
class GLView;

class PlatformContext : public EngineContext {
public:
    // The installed context, brought up on first use (see EngineContext).
    static PlatformContext* get() {
        if (s_current == nullptr) {
            bringUpIfNeeded();
        }
        return s_current;
    }

    virtual GLView* getOpenGLView() const = 0;
    virtual EventDispatcher* getEventDispatcher() const = 0;
    // One frame: time step, update, clear, draw, present.
    virtual void drawScene() = 0;
    // One display-link tick.
    virtual void mainLoop() = 0;
    // The GL view took a new design resolution.
    virtual void setWinSizeFromView(const Size& designSize) = 0;

protected:
    static void install(PlatformContext* context) {
        s_current = context;
        EngineContext::install(context);
    }

private:
    static PlatformContext* s_current;
};

}  // namespace tovik
