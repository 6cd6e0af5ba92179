#pragma once
// Where the engine's GL context lives on Linux. Two hosts share this interface:
//  - EGLSurfacelessHost: Mesa's surfaceless EGL platform, no window and no display needed
//    (headless runs, tests, benchmarks, CI);
//  - SDLWindowHost: an SDL2 window with an OpenGL ES 2.0 context.
// Either way the engine draws into its own framebuffer object (TKES2Renderer); presenting
// copies that framebuffer to the window, or does nothing headless.

#include <memory>
#include <string>

namespace tovik {

class GLHost {
public:
    virtual ~GLHost() = default;

    virtual bool makeCurrent() = 0;
    // Shows the colour buffer of `framebuffer` (width x height pixels).
    virtual void present(unsigned framebuffer, int width, int height) = 0;
    // Handles pending window events; false once the user asked to quit.
    virtual bool pumpEvents() = 0;
    virtual bool isHeadless() const = 0;

    // A window of `width` x `height` pixels (scaled down to fit the desktop) or, when
    // `headless` is set or no display can be opened, a surfaceless context. Null with
    // `error` filled when neither works.
    static std::unique_ptr<GLHost> create(bool headless, int width, int height, const std::string& title,
                                          std::string* error);
};

}  // namespace tovik
