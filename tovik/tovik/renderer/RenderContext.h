#pragma once
// What the renderer module asks of the engine above it: the scheduler, the renderer, the content
// scale, the window size, the frame count and the matrix stacks that programs read their
// built-in uniforms from.

#include <cstdint>

#include "tovik/math/Mat4.h"
#include "tovik/math/Size.h"
#include "tovik/platform/PlatformContext.h"

namespace tovik {

class Renderer;
class Scheduler;

enum class MATRIX_STACK_TYPE {
    MATRIX_STACK_MODELVIEW = 0,
    MATRIX_STACK_PROJECTION = 1,
    MATRIX_STACK_TEXTURE = 2,
};

class RenderContext : public PlatformContext {
public:
    // The installed context, brought up on first use (see EngineContext).
    static RenderContext* get() {
        if (s_current == nullptr) {
            bringUpIfNeeded();
        }
        return s_current;
    }
    // The installed context, or null: never brings one up. For destructors, which must not make
    // a new director to hand back what the purged one no longer holds.
    static RenderContext* getIfInstalled() { return s_current; }

    virtual Scheduler* getScheduler() const = 0;
    virtual Renderer* getRenderer() const = 0;
    virtual float getContentScaleFactor() const = 0;
    virtual const Size& getWinSize() const = 0;
    virtual uint32_t getTotalFrames() const = 0;
    virtual double getAnimationInterval() const = 0;

    virtual void pushMatrix(MATRIX_STACK_TYPE type) = 0;
    virtual void popMatrix(MATRIX_STACK_TYPE type) = 0;
    virtual void loadIdentityMatrix(MATRIX_STACK_TYPE type) = 0;
    virtual void loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat) = 0;
    virtual void multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& mat) = 0;
    virtual Mat4 getMatrix(MATRIX_STACK_TYPE type) const = 0;
    virtual void resetMatrixStack() = 0;

protected:
    static void install(RenderContext* context) {
        s_current = context;
        PlatformContext::install(context);
    }

private:
    static RenderContext* s_current;
};

}  // namespace tovik
