#include "tovik/platform/linux/SDLWindowHost.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <climits>

#include "tovik/platform/linux/PlatformLog.h"

namespace tovik {

namespace {
constexpr unsigned kReadFramebuffer = 0x8CA8;  // GL_READ_FRAMEBUFFER
constexpr unsigned kDrawFramebuffer = 0x8CA9;  // GL_DRAW_FRAMEBUFFER
constexpr unsigned kLinear = 0x2601;           // GL_LINEAR
}  // namespace

SDLWindowHost::~SDLWindowHost() {
    // Closing the window and the display over a connection that is gone crashes the X libraries
    // beneath SDL, or ends the process in them: what they hold goes with the process.
    if (_x11.connectionLost()) return;
    if (_context != nullptr) SDL_GL_DeleteContext(_context);
    if (_window != nullptr) SDL_DestroyWindow(_window);
    if (_sdlStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool SDLWindowHost::init(int width, int height, const std::string& title, std::string* error) {
    // The mouse acts as one finger, so the game can be played with it.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "1");
    // EGL on X11 too, so the context and its extensions are looked up the same way everywhere.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error) *error = std::string("SDL can't start video: ") + SDL_GetError();
        return false;
    }
    _sdlStarted = true;
    // With no display it can reach, SDL falls back on drivers that show nothing (their "windows"
    // are off-screen buffers); only one asked for by name is taken.
    const std::string driver = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && (requested == nullptr || driver != requested)) {
        if (error) *error = "SDL can't reach the display (only its " + driver + " driver started)";
        return false;
    }

    // Scale the window down (never up) to fit 90% of the desktop, keeping the aspect ratio.
    SDL_Rect usable{};
    double scale = 1.0;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        scale = std::min({1.0, 0.9 * usable.w / width, 0.9 * usable.h / height});
    }
    const int windowWidth = std::max(1, static_cast<int>(width * scale));
    const int windowHeight = std::max(1, static_cast<int>(height * scale));

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    _window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, windowWidth,
                               windowHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (_window == nullptr) {
        if (error) *error = std::string("SDL can't open a window: ") + SDL_GetError();
        return false;
    }
    _x11.watch(_window);
    _context = SDL_GL_CreateContext(_window);
    if (_context == nullptr) {
        if (error) *error = std::string("SDL can't create an OpenGL ES 2.0 context: ") + SDL_GetError();
        return false;
    }
    GLint viewport[2] = {0, 0};
    GLint renderbuffer = 0;
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    // OpenGL ES 2.0 gives both; a driver that doesn't answer sets no limit.
    const auto atMost = [](GLint a, GLint b) { return a > 0 && b > 0 ? std::min(a, b) : INT_MAX; };
    _maxDrawableWidth = atMost(viewport[0], renderbuffer);
    _maxDrawableHeight = atMost(viewport[1], renderbuffer);
    // The driver reads the window's size as a context is first bound to it, and then at the first
    // frame after each swap, which present() checks. A window sized beyond the limits before the
    // context was bound is sized back, and the context, which holds nothing yet, made again.
    int serverWidth = 0, serverHeight = 0;
    if (_x11.serverSize(&serverWidth, &serverHeight) &&
        (serverWidth > _maxDrawableWidth || serverHeight > _maxDrawableHeight)) {
        _x11.resize(std::min(serverWidth, _maxDrawableWidth), std::min(serverHeight, _maxDrawableHeight));
        SDL_GL_DeleteContext(_context);
        _context = SDL_GL_CreateContext(_window);
        if (_context == nullptr) {
            if (error) *error = std::string("SDL can't create an OpenGL ES 2.0 context: ") + SDL_GetError();
            return false;
        }
    }
    // Blitting is core in ES 3 and an extension in ES 2; the drivers we run on offer one of them.
    for (const char* name : {"glBlitFramebuffer", "glBlitFramebufferANGLE", "glBlitFramebufferNV"}) {
        _blitFramebuffer = reinterpret_cast<BlitFramebufferFn>(SDL_GL_GetProcAddress(name));
        if (_blitFramebuffer != nullptr) break;
    }
    if (_blitFramebuffer == nullptr) {
        if (error) *error = "the GL driver can't blit framebuffers";
        return false;
    }
    SDL_GL_SetSwapInterval(0);  // the run loop keeps time; don't block twice
    // Typing reaches the game only while a text field or the view asks for it.
    SDL_StopTextInput();
    if (!makeCurrent()) {
        if (error) *error = std::string("SDL can't make the OpenGL ES 2.0 context current: ") + SDL_GetError();
        return false;
    }
    return true;
}

bool SDLWindowHost::makeCurrent() { return SDL_GL_MakeCurrent(_window, _context) == 0; }

void SDLWindowHost::reportLoss() {
    if (_lossReported) return;
    _lossReported = true;
    if (_x11.connectionLost()) {
        platformLog("lost the connection to the display %s (the server ended or closed it); the run ends",
                    _x11.displayName().c_str());
    } else {
        platformLog("the window on the display %s was destroyed; the run ends", _x11.displayName().c_str());
    }
}

bool SDLWindowHost::drawableSize(int* width, int* height) {
    // On X11 the server's own size: SDL hears of a resize only at the next pump, and the driver
    // reads the size from the server as it draws.
    if (!_x11.isWatching()) {
        SDL_GL_GetDrawableSize(_window, width, height);
    } else if (!_x11.serverSize(width, height)) {
        return false;
    }
    if (*width <= _maxDrawableWidth && *height <= _maxDrawableHeight) return true;
    // Drawing into a window larger than that crashes the driver: it gets no frame until it is
    // back within the limits.
    const int fittingWidth = std::min(*width, _maxDrawableWidth);
    const int fittingHeight = std::min(*height, _maxDrawableHeight);
    if (_x11.isWatching()) {
        _x11.resize(fittingWidth, fittingHeight);
    } else {
        SDL_SetWindowSize(_window, fittingWidth, fittingHeight);
    }
    return false;
}

void SDLWindowHost::present(unsigned framebuffer, int width, int height) {
    // Nothing more goes to a display that is gone; the run ends at the next pump.
    if (lost()) return;
    int windowWidth = 0, windowHeight = 0;
    if (!drawableSize(&windowWidth, &windowHeight)) return;
    // The frame keeps its shape in a window of any shape, with black bars beside it; a minimised
    // window (no pixels) gets nothing.
    const Viewport fitted = fitKeepingAspect(width, height, windowWidth, windowHeight);
    if (fitted.width <= 0 || fitted.height <= 0) return;
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(kReadFramebuffer, framebuffer);
    glBindFramebuffer(kDrawFramebuffer, 0);
    _blitFramebuffer(0, 0, width, height, fitted.x, fitted.y, fitted.x + fitted.width, fitted.y + fitted.height,
                     GL_COLOR_BUFFER_BIT, kLinear);
    // The driver's swap never returns once the connection has failed, which drawing this frame
    // may just have found.
    if (!lost()) SDL_GL_SwapWindow(_window);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    _frameWidth = width;
    _frameHeight = height;
}

bool SDLWindowHost::pumpEvents() {
    // Xlib crashes in the requests SDL makes as it pumps (a screen saver reset) once the
    // connection is gone: asked first, whatever the last pump or frame found.
    if (lost()) {
        reportLoss();
        return false;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT:
                return false;
            case SDL_WINDOWEVENT: {
                if (!_windowEventHandler) break;
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        _windowEventHandler(WindowEvent::FocusLost);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        _windowEventHandler(WindowEvent::FocusGained);
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        _windowEventHandler(WindowEvent::Minimised);
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                        _windowEventHandler(WindowEvent::Restored);
                        break;
                    default:
                        break;
                }
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (_windowEventHandler && event.key.keysym.sym == SDLK_ESCAPE && event.key.repeat == 0) {
                    _windowEventHandler(event.type == SDL_KEYDOWN ? WindowEvent::BackPressed
                                                                  : WindowEvent::BackReleased);
                }
                // Editing keys reach a text field only while the keyboard types into one and no
                // input method is composing (its keys edit the composition).
                if (event.type != SDL_KEYDOWN || !_textInputHandler || !SDL_IsTextInputActive() || _composing) break;
                if (event.key.keysym.sym == SDLK_BACKSPACE) {
                    _textInputHandler({TextInput::Kind::DeleteBackward, std::string()});
                } else if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER) {
                    _textInputHandler({TextInput::Kind::Return, std::string()});
                }
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                if (!_touchHandler) break;
                const EventTouch::EventCode code = event.type == SDL_FINGERDOWN ? EventTouch::EventCode::BEGAN
                                                   : event.type == SDL_FINGERUP ? EventTouch::EventCode::ENDED
                                                                                : EventTouch::EventCode::MOVED;
                // A finger is known by its device and its number on that device.
                PlatformTouch touch;
                touch.identity = static_cast<intptr_t>((static_cast<uint64_t>(event.tfinger.touchId) << 16) ^
                                                       static_cast<uint64_t>(event.tfinger.fingerId));
                // Positions are of the window; the frame may sit between bars in it. The
                // fraction of the frame is placed on the view drawn into it.
                int windowWidth = 0, windowHeight = 0;
                SDL_GetWindowSize(_window, &windowWidth, &windowHeight);
                const Viewport fitted = fitKeepingAspect(_frameWidth, _frameHeight, windowWidth, windowHeight);
                float x = event.tfinger.x;
                float y = event.tfinger.y;
                if (fitted.width > 0 && fitted.height > 0) {
                    x = (event.tfinger.x * windowWidth - fitted.x) / fitted.width;
                    y = (event.tfinger.y * windowHeight - fitted.y) / fitted.height;
                }
                touch.x = x * _viewWidthPoints;
                touch.y = y * _viewHeightPoints;
                _touchHandler(code, {touch});
                break;
            }
            case SDL_TEXTINPUT:
                _composing = false;
                if (_textInputHandler) _textInputHandler({TextInput::Kind::Commit, event.text.text});
                break;
            case SDL_TEXTEDITING:
                _composing = event.edit.text[0] != '\0';
                if (_textInputHandler) _textInputHandler({TextInput::Kind::Compose, event.edit.text});
                break;
            default:
                break;
        }
    }
    if (lost()) {
        reportLoss();
        return false;
    }
    return true;
}

bool SDLWindowHost::quitPending() {
    // Asked before and after pumping, as pumpEvents does.
    if (!lost()) SDL_PumpEvents();
    if (lost()) {
        reportLoss();
        return true;
    }
    return SDL_HasEvent(SDL_QUIT) == SDL_TRUE;
}

void SDLWindowHost::startTextInput(float x, float y, float width, float height) {
    int windowWidth = 0, windowHeight = 0;
    SDL_GetWindowSize(_window, &windowWidth, &windowHeight);
    SDL_Rect rect{static_cast<int>(x * windowWidth), static_cast<int>(y * windowHeight),
                  static_cast<int>(width * windowWidth), static_cast<int>(height * windowHeight)};
    SDL_SetTextInputRect(&rect);
    SDL_StartTextInput();
}

void SDLWindowHost::stopTextInput() {
    _composing = false;
    SDL_StopTextInput();
}

}  // namespace tovik
