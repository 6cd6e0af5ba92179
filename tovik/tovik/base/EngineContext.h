#pragma once
// The top of the engine (the director), as the base module sees it.
//
// Each module below the top declares a context of its own level that extends the one beneath it
// with what that module asks of the engine (EngineContext, PlatformContext, RenderContext,
// SceneContext). The director implements the whole chain and installs itself in every level, so
// that no module below it needs to include it. The top registers a bring-up hook when it loads:
// the first lookup with nothing installed makes the director, as asking for it directly would.

#include "tovik/math/Vec2.h"

namespace tovik {

class EngineContext {
public:
    // The installed context; null only when the top isn't linked in.
    static EngineContext* get() {
        if (s_current == nullptr) {
            bringUpIfNeeded();
        }
        return s_current;
    }
    // Called by the top at load: makes and installs the context on first use.
    static void setBringUp(void (*bringUp)());

    // A point in the view (origin top left, y down, design points) in GL coordinates.
    virtual Vec2 convertToGL(const Vec2& point) const = 0;

protected:
    virtual ~EngineContext() = default;
    static void install(EngineContext* context) { s_current = context; }
    // Runs the bring-up hook when nothing is installed yet.
    static void bringUpIfNeeded();

private:
    static EngineContext* s_current;
    static void (*s_bringUp)();
};

}  // namespace tovik
