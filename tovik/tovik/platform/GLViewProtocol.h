#pragma once
// The platform-neutral half of the engine's view: the frame size (the drawable's pixels), the
// design resolution the game chose and the policy mapping one onto the other, and from them the
// scale factors and the viewport. Viewport and scissor rectangles given in design points become
// GL calls here.
//
// Touches: the platform view reports touches by a platform identity and a point in frame pixels
// (y downward). Each new finger takes the lowest of five touch slots, shared by every view of
// the process; its Touch object lives in the slot until the finger ends, and slot numbers (not
// platform identities) are what the engine sees. A sixth simultaneous finger is ignored for its
// whole life.

#include <cstdint>
#include <string>

#include "tovik/base/EventTouch.h"
#include "tovik/math/Rect.h"
#include "tovik/math/Size.h"
#include "tovik/math/Vec2.h"

enum class ResolutionPolicy {
    Stretch = 0,     // x and y scale independently
    Cover = 1,       // both the larger scale: the design area covers the frame, overflow cut off
    Fit = 2,         // both the smaller scale: the design area fits inside, bars remain
    KeepHeight = 3,  // both frame height / design height; the design width is recomputed
    KeepWidth = 4,   // both frame width / design width; the design height is recomputed
    Unset = 5,       // the initial value; acts like Stretch
};

namespace tovik {

class GLViewProtocol {
public:
    GLViewProtocol() = default;
    virtual ~GLViewProtocol() = default;

    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    virtual void swapBuffers() = 0;
    virtual void setIMEKeyboardState(bool open) = 0;
    virtual void pollInputEvents() {}

    virtual const Size& getFrameSize() const { return _screenSize; }
    // Frame and design size both become (width, height); nothing else is recomputed.
    virtual void setFrameSize(float width, float height);
    virtual Size getVisibleSize() const;
    virtual Vec2 getVisibleOrigin() const;
    virtual Rect getVisibleRect() const;
    // Ignored when a side is 0; otherwise stores size and policy and applies them.
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    virtual const Size& getDesignResolutionSize() const { return _designResolutionSize; }
    virtual void setViewPortInPoints(float x, float y, float w, float h);
    virtual void setScissorInPoints(float x, float y, float w, float h);
    virtual bool isScissorEnabled();
    virtual Rect getScissorRect() const;
    virtual void setViewName(const std::string& name) { _viewName = name; }

    // `num` touches: their platform identities and positions in frame pixels, y downward.
    virtual void handleTouchesBegin(int num, const intptr_t ids[], const float xs[], const float ys[]);
    virtual void handleTouchesMove(int num, const intptr_t ids[], const float xs[], const float ys[]);
    virtual void handleTouchesEnd(int num, const intptr_t ids[], const float xs[], const float ys[]);
    virtual void handleTouchesCancel(int num, const intptr_t ids[], const float xs[], const float ys[]);

    const Rect& getViewPortRect() const { return _viewPortRect; }
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    ResolutionPolicy getResolutionPolicy() const { return _resolutionPolicy; }

protected:
    // Derives scales and the (centred) viewport; then the director takes the design size as
    // its window size.
    void updateDesignResolutionSize();
    void handleTouchesOfEndOrCancel(EventTouch::EventCode eventCode, int num, const intptr_t ids[],
                                    const float xs[], const float ys[]);

    Size _screenSize;
    Size _designResolutionSize;
    Rect _viewPortRect;
    std::string _viewName;
    float _scaleX = 1;
    float _scaleY = 1;
    ResolutionPolicy _resolutionPolicy = ResolutionPolicy::Unset;
};

}  // namespace tovik
