#include "tovik/platform/linux/X11WindowWatch.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <xcb/xcb.h>

namespace tovik {

namespace {

// What Xlib's handlers and SDL's event filter noted. They are called on the thread that pumps
// the window's events and draws (SDL's video lives on the main thread only), and so is every
// reader.
struct Noted {
    unsigned long window = 0;
    bool connectionLost = false;
    bool windowDestroyed = false;
};
Noted s_noted;
bool s_active = false;
XErrorHandler s_previousErrorHandler = nullptr;
XIOErrorHandler s_previousConnectionHandler = nullptr;
struct sigaction s_previousBrokenPipeAction;

// A write to a server that has gone raises SIGPIPE, whose default action ends the process before
// the write can fail, and the failure is what the connection's state shows. Caught, not ignored:
// the programs the game starts would inherit an ignored signal.
void onBrokenPipe(int) {}

// A request on a window destroyed from outside fails; any other failed request changes nothing
// the run depends on, so none ends it.
int onRequestFailed(Display*, XErrorEvent* error) {
    if (s_noted.window != 0 && error->resourceid == s_noted.window &&
        (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        s_noted.windowDestroyed = true;
    }
    return 0;
}

// Xlib's own message would go out with a carriage return of its own; the host names the display
// once, as the run ends.
int onConnectionBroken(Display*) { return 0; }

// In place of Xlib's exit: once it returns, Xlib marks the connection dead, and every later call
// on it returns at once.
void onConnectionBrokenInsteadOfExit(Display*, void*) { s_noted.connectionLost = true; }

int onWindowSystemEvent(void*, SDL_Event* event) {
    if (event->type != SDL_SYSWMEVENT) return 1;
    const SDL_SysWMmsg* message = event->syswm.msg;
    if (message != nullptr && message->subsystem == SDL_SYSWM_X11) {
        const XEvent& x = message->msg.x11.event;
        if (x.type == DestroyNotify && x.xdestroywindow.window == s_noted.window) s_noted.windowDestroyed = true;
    }
    // Asked for only to see the window's destruction: none of them is queued.
    return 0;
}

}  // namespace

X11WindowWatch::X11WindowWatch() {
    if (s_active) return;
    s_active = true;
    s_noted = Noted{};
    s_previousErrorHandler = XSetErrorHandler(onRequestFailed);
    s_previousConnectionHandler = XSetIOErrorHandler(onConnectionBroken);
    struct sigaction brokenPipe {};
    brokenPipe.sa_handler = onBrokenPipe;
    sigemptyset(&brokenPipe.sa_mask);
    brokenPipe.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &brokenPipe, &s_previousBrokenPipeAction);
    _owner = true;
}

X11WindowWatch::~X11WindowWatch() {
    if (_display != nullptr) {
        SDL_SetEventFilter(nullptr, nullptr);
        SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
    }
    if (!_owner) return;
    XSetErrorHandler(s_previousErrorHandler);
    XSetIOErrorHandler(s_previousConnectionHandler);
    sigaction(SIGPIPE, &s_previousBrokenPipeAction, nullptr);
    s_noted = Noted{};
    s_active = false;
}

bool X11WindowWatch::watch(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!_owner || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return false;
    _display = info.info.x11.display;
    _window = info.info.x11.window;
    _displayName = DisplayString(_display) != nullptr ? DisplayString(_display) : "";
    s_noted.window = _window;
    XSetIOErrorExitHandler(_display, onConnectionBrokenInsteadOfExit, nullptr);
    // The window's destruction reaches SDL as a raw X event only.
    SDL_SetEventFilter(onWindowSystemEvent, nullptr);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    return true;
}

bool X11WindowWatch::connectionLost() const {
    if (_display == nullptr) return false;
    return s_noted.connectionLost || xcb_connection_has_error(XGetXCBConnection(_display)) != 0;
}

bool X11WindowWatch::windowDestroyed() const { return _display != nullptr && s_noted.windowDestroyed; }

bool X11WindowWatch::serverSize(int* width, int* height) const {
    if (_display == nullptr || connectionLost() || windowDestroyed()) return false;
    Window root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (XGetGeometry(_display, _window, &root, &x, &y, &w, &h, &border, &depth) == 0) return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

void X11WindowWatch::resize(int width, int height) {
    if (_display == nullptr || connectionLost() || windowDestroyed()) return;
    XResizeWindow(_display, _window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFlush(_display);
}

}  // namespace tovik
