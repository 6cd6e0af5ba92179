#pragma once
// The engine's view on this platform: the neutral GLViewProtocol plus the platform view it wraps
// (TKEAGLView), to which it forwards presenting, readiness and ending. The director holds the
// one GL view of the process.

#include <cstdint>
#include <string>

#include "tovik/base/Ref.h"
#include "tovik/math/Rect.h"
#include "tovik/platform/GLViewProtocol.h"

namespace tovik {

class TKEAGLView;

class GLView : public GLViewProtocol, public Ref {
public:
    // Wraps an existing platform view (taking one reference); frame and design size become the
    // view's size in pixels. Autoreleased.
    static GLView* createWithEAGLView(TKEAGLView* view);
    // A GL view with its own platform view, the size of the main screen (initWithFullScreen).
    // Autoreleased; null when no GL context can be made.
    static GLView* create(const std::string& viewName);

    // The main screen here is the stand-in device's (DeviceProfile::current()): its size in
    // points and its content scale.
    bool initWithFullScreen(const std::string& viewName);
    // Makes a platform view of rect's size in points at the device's content scale, with its
    // own window host (a window where a display can be had, else a surfaceless context),
    // RGB565 colour, 24-bit depth with 8-bit stencil, no retained backing and no multisampling;
    // the window's touches reach the view. Frame and design size become the view's size in
    // pixels. The name titles the window; the zoom factor is not used. False, with nothing
    // changed, for a rect without area or when no GL context can be made.
    bool initWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor);

    // Destroys the display-link driver and lets go of the platform view.
    void end() override;
    bool isOpenGLReady() override { return _eaglView != nullptr; }
    void swapBuffers() override;
    // Open: the platform view becomes first responder (the keyboard's text goes to the IME
    // dispatcher); closed: it resigns.
    void setIMEKeyboardState(bool open) override;

    float getContentScaleFactor() const;
    TKEAGLView* getEAGLView() const { return _eaglView; }
    // The GL context this view draws with, as a number no other context of the process has;
    // 0 without a platform view. The director rebuilds its GL objects when it changes.
    uint64_t getGLContextSerial() const;

protected:
    GLView() = default;
    ~GLView() override;

private:
    TKEAGLView* _eaglView = nullptr;
};

}  // namespace tovik
