#include "tovik/platform/linux/GLHost.h"

#include <atomic>
#include <cstdlib>

#include "tovik/platform/linux/EGLSurfacelessHost.h"
#include "tovik/platform/linux/SDLWindowHost.h"

namespace tovik {

uint64_t GLHost::nextContextSerial() {
    static std::atomic<uint64_t> s_lastSerial{0};
    return ++s_lastSerial;
}

GLHost::Viewport GLHost::fitKeepingAspect(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight) {
    Viewport fitted;
    if (sourceWidth <= 0 || sourceHeight <= 0 || targetWidth <= 0 || targetHeight <= 0) return fitted;
    // Compare the ratios by cross-multiplying in 64 bits: no rounding decides which side fills.
    const int64_t wideness = int64_t(targetWidth) * sourceHeight - int64_t(sourceWidth) * targetHeight;
    if (wideness >= 0) {  // the target is wider: full height, bars left and right
        fitted.height = targetHeight;
        fitted.width = static_cast<int>(int64_t(sourceWidth) * targetHeight / sourceHeight);
    } else {  // the target is taller: full width, bars above and below
        fitted.width = targetWidth;
        fitted.height = static_cast<int>(int64_t(sourceHeight) * targetWidth / sourceWidth);
    }
    fitted.x = (targetWidth - fitted.width) / 2;
    fitted.y = (targetHeight - fitted.height) / 2;
    return fitted;
}

std::unique_ptr<GLHost> GLHost::create(bool headless, int width, int height, const std::string& title,
                                       std::string* error) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool haveX11 = display != nullptr && *display;
    const bool haveWayland = wayland != nullptr && *wayland;
    if (!headless && (haveX11 || haveWayland)) {
        auto window = std::make_unique<SDLWindowHost>();
        std::string windowError;
        if (window->init(width, height, title, &windowError)) {
            return window;
        }
        // A display is set, so a window is what was wanted: drawn headless instead, the run
        // would show nothing, on a clock that never ends it.
        if (error) {
            *error = std::string("no window on the display ") + (haveX11 ? display : wayland) + " (" + windowError + ")";
        }
        return nullptr;
    }
    auto surfaceless = std::make_unique<EGLSurfacelessHost>();
    std::string eglError;
    if (surfaceless->init(&eglError)) {
        return surfaceless;
    }
    if (error) *error = "no OpenGL ES 2.0 context: " + eglError;
    return nullptr;
}

}  // namespace tovik
