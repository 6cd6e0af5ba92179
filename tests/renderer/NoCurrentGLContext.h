#pragma once
// While it lives, no GL context is current on this thread, so that every GL call does nothing
// and names come back 0: the state an upload finds when the context has gone. The context that
// was current is made current again at the end of the scope.

#include <EGL/egl.h>

namespace tovik {
namespace testing {

class NoCurrentGLContext {
public:
    NoCurrentGLContext()
        : _display(eglGetCurrentDisplay()),
          _draw(eglGetCurrentSurface(EGL_DRAW)),
          _read(eglGetCurrentSurface(EGL_READ)),
          _context(eglGetCurrentContext()) {
        eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    ~NoCurrentGLContext() { eglMakeCurrent(_display, _draw, _read, _context); }
    NoCurrentGLContext(const NoCurrentGLContext&) = delete;
    NoCurrentGLContext& operator=(const NoCurrentGLContext&) = delete;

private:
    EGLDisplay _display;
    EGLSurface _draw;
    EGLSurface _read;
    EGLContext _context;
};

}  // namespace testing
}  // namespace tovik
