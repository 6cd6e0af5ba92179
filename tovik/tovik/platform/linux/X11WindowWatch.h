#pragma once
// What the X server knows of an SDL window that SDL's events don't say: whether the connection
// to the display still stands, whether the window still exists, and its size on the server now.
//
// Xlib ends the process when its connection breaks (the server ended, or a window manager killed
// the connection) and when a request fails (on a window destroyed from outside): an exit that
// skips every save, in which the audio library's own exit code can abort; and a write to a server
// that has gone raises SIGPIPE, which ends the process at once. While a watch exists, Xlib's
// handlers only note what happened and SIGPIPE is caught, so that the window's host can end the
// run the way a close does. SDL keeps the handlers it finds when it starts its video, so the
// watch is made before that. One watch at a time.

#include <SDL2/SDL.h>

#include <string>

struct _XDisplay;

namespace tovik {

class X11WindowWatch {
public:
    // Takes over Xlib's error handlers; the destructor puts back what was there.
    X11WindowWatch();
    ~X11WindowWatch();
    X11WindowWatch(const X11WindowWatch&) = delete;
    X11WindowWatch& operator=(const X11WindowWatch&) = delete;

    // Watches `window`'s display and the window itself; false (nothing watched) when SDL didn't
    // make it on X11.
    bool watch(SDL_Window* window);
    bool isWatching() const { return _display != nullptr; }

    // The connection to the display is broken. Asks the connection itself, not only what Xlib
    // has noted: a failure the GL driver met while drawing counts from that moment.
    bool connectionLost() const;
    // Something outside destroyed the window.
    bool windowDestroyed() const;
    // The display's name as the connection was opened (e.g. ":0").
    const std::string& displayName() const { return _displayName; }

    // The window's size on the server now, which is what GL draws into; false when it can't be
    // read (the window or the connection is gone).
    bool serverSize(int* width, int* height) const;
    // Asks the server for another size; the window's events follow as for any resize.
    void resize(int width, int height);

private:
    bool _owner = false;  // false for a second watch made while another exists: it watches nothing
    _XDisplay* _display = nullptr;
    unsigned long _window = 0;
    std::string _displayName;
};

}  // namespace tovik
