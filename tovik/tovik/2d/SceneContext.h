#pragma once
// What the scene graph asks of the engine above it: the services a node starts with, the
// texture cache, the scene being shown and its switch, and the projection.

#include "tovik/renderer/RenderContext.h"

namespace tovik {

class ActionManager;
class Scene;
class TextureCache;

class SceneContext : public RenderContext {
public:
    enum class Projection {
        _2D = 0,
        _3D = 1,
        CUSTOM = 2,
        DEFAULT = _3D,
    };

    // The custom event sent after each frame's drawing, before it is presented.
    static constexpr const char* EVENT_AFTER_DRAW = "director_after_draw";

    // The installed context, brought up on first use (see EngineContext).
    static SceneContext* get() {
        if (s_current == nullptr) {
            bringUpIfNeeded();
        }
        return s_current;
    }

    virtual ActionManager* getActionManager() const = 0;
    virtual TextureCache* getTextureCache() const = 0;
    virtual Size getWinSizeInPixels() const = 0;

    virtual Scene* getRunningScene() const = 0;
    virtual void replaceScene(Scene* scene) = 0;
    virtual bool isSendCleanupToScene() const = 0;

    virtual void setViewport() = 0;
    virtual void setProjection(Projection projection) = 0;
    virtual Projection getProjection() const = 0;

protected:
    static void install(SceneContext* context) {
        s_current = context;
        RenderContext::install(context);
    }

private:
    static SceneContext* s_current;
};

}  // namespace tovik
