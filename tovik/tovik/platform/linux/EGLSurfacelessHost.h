#pragma once
// An OpenGL ES 2.0 context on Mesa's surfaceless EGL platform: no window, no surface, no display
// server. The engine renders into its own framebuffer object, so nothing else is needed.

#include <EGL/egl.h>

#include <string>

#include "tovik/platform/linux/GLHost.h"

namespace tovik {

class EGLSurfacelessHost : public GLHost {
public:
    EGLSurfacelessHost() = default;
    ~EGLSurfacelessHost() override;

    // Opens the display and creates and binds the context; false with `error` filled on failure.
    bool init(std::string* error);

    bool makeCurrent() override;
    // Nothing is shown, but the frame is waited for (glFinish): with no swap to pace the loop,
    // the driver would queue frames, and their memory, as fast as the loop makes them.
    void present(unsigned, int, int) override;
    bool pumpEvents() override { return true; }
    bool isHeadless() const override { return true; }

    EGLDisplay getDisplay() const { return _display; }
    EGLContext getContext() const { return _context; }

private:
    EGLDisplay _display = EGL_NO_DISPLAY;
    EGLContext _context = EGL_NO_CONTEXT;
};

}  // namespace tovik
