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

std::unique_ptr<GLHost> GLHost::create(bool headless, int width, int height, const std::string& title,
                                       std::string* error) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool haveDisplay = (display != nullptr && *display) || (wayland != nullptr && *wayland);
    std::string windowError;
    if (!headless && haveDisplay) {
        auto window = std::make_unique<SDLWindowHost>();
        if (window->init(width, height, title, &windowError)) {
            return window;
        }
    }
    auto surfaceless = std::make_unique<EGLSurfacelessHost>();
    std::string eglError;
    if (surfaceless->init(&eglError)) {
        return surfaceless;
    }
    if (error) {
        *error = windowError.empty() ? eglError : windowError + "; " + eglError;
    }
    return nullptr;
}

}  // namespace tovik
