#pragma once
// A private X server (Xvfb) for one test, on the display number it picks itself, with this
// process's own connection to it: pictures read from the server's framebuffer, and a person's
// mouse and keyboard made by the XTest extension. The server ends with the object.

#include <X11/Xlib.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace window_testing {

// Pixels read from the screen, top row first, three bytes (R, G, B) each.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

class VirtualDisplay {
public:
    // Starts a server whose one screen is `width` x `height`; check ready() before use.
    VirtualDisplay(int width, int height);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool ready() const { return _display != nullptr; }
    // Why the server or the connection isn't there.
    const std::string& error() const { return _error; }
    // ":N", for a client's DISPLAY.
    std::string name() const { return ":" + std::to_string(_number); }
    Display* connection() const { return _display; }

    // The top-level window titled `title` that is mapped, or 0.
    Window findWindow(const std::string& title) const;
    // A window's size and where it sits on the screen; false once it is gone.
    bool geometry(Window window, int* x, int* y, int* width, int* height) const;
    // What the screen shows over a window (its framebuffer there); empty once it is gone.
    Picture pictureOf(Window window) const;

    // The pointer to (x, y) of the window, and the left button pressed or released there.
    void moveTo(Window window, int x, int y);
    void press(Window window, int x, int y);
    void release(Window window, int x, int y);
    void click(Window window, int x, int y);
    // A key (an X keysym) pressed and let go.
    void tapKey(unsigned long keysym);
    // The keyboard focus to `window`, as a window manager gives it to the window clicked.
    void focus(Window window);
    // A window of this process's own that takes the focus away, as another program would.
    void focusElsewhere();
    // The window resized and moved to the screen's top left.
    void resize(Window window, int width, int height);
    // What a window manager sends when the window's close button is clicked.
    void askToClose(Window window);
    // A window manager's force-close: the server closes the connection of the window's client.
    void killClientOf(Window window);
    // The window destroyed by another client.
    void destroy(Window window);
    // The server ends under its clients, as at a logout or a crash; this object's own connection
    // is closed first, and nothing else here works afterwards.
    void endServer();

private:
    pid_t _server = -1;
    int _number = -1;
    Display* _display = nullptr;
    Window _other = 0;
    std::string _error;
};

}  // namespace window_testing
