#pragma once
// The engine's view on this platform: the neutral GLViewProtocol plus the platform view it wraps
// (TKEAGLView), to which it forwards presenting, readiness and ending. The director holds the
// one GL view of the process.

#include <cstdint>
#include <string>

#include "tovik/base/Ref.h"
#include "tovik/platform/GLViewProtocol.h"

namespace tovik {

class TKEAGLView;

class GLView : public GLViewProtocol, public Ref {
public:
    // Wraps an existing platform view (taking one reference); frame and design size become the
    // view's size in pixels. Autoreleased.
    static GLView* createWithEAGLView(TKEAGLView* view);

    // Destroys the display-link driver and lets go of the platform view.
    void end() override;
    bool isOpenGLReady() override { return _eaglView != nullptr; }
    void swapBuffers() override;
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
