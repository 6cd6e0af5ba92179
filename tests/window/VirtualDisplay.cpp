/*
 * Starts a private Xvfb server, learns its display number through a pipe and keeps one Xlib
 * connection to it, which every other method here uses. Requests that change anything are followed
 * by XSync, so their effect is on the server before the method returns. Pictures are read from the
 * root window at the window's screen position, so they show whatever the screen shows there.
 * endServer() closes the connection before it ends the server and runs again harmlessly from the
 * destructor.
 */
#include "VirtualDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace window_testing {

namespace {

// How long the server has to report its display number.
constexpr auto kServerStart = std::chrono::seconds(60);

// A window that goes away between two requests is no reason to end the test program, which is
// what Xlib's own handler does with any error.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// An unnamed window gives an empty title. `nitems` bytes are copied, so no terminator is relied
// on.
std::string windowTitle(Display* display, Window window) {
    std::string title;
    XTextProperty property{};
    if (XGetWMName(display, window, &property) != 0 && property.value != nullptr) {
        title.assign(reinterpret_cast<const char*>(property.value), property.nitems);
        XFree(property.value);
    }
    return title;
}

}  // namespace

VirtualDisplay::VirtualDisplay(int width, int height) {
    // Process-wide, and set before the first connection is opened.
    XSetErrorHandler(ignoreErrors);
    int ready[2];
    // Close-on-exec keeps both ends of the pipe out of the exec'd server and out of any child
    // forked later.
    if (pipe2(ready, O_CLOEXEC) != 0) {
        _error = "no pipe for the server's display number";
        return;
    }
    // For example "1600x1500x24": 24-bit colour.
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    _server = fork();
    if (_server == 0) {
        // The server writes its display number on the pipe once it takes connections.
        const int fd = dup(ready[1]);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        // The duplicate made above has no close-on-exec flag, so it survives exec, and its number
        // is the descriptor the server is told to write to.
        const std::string fdText = std::to_string(fd);
        // -noreset keeps the server up as its clients come and go, and -nolisten tcp keeps it to
        // local connections.
        execlp("Xvfb", "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Closed in this process so that a server that ends closes the pipe's last writer and read()
    // returns 0.
    close(ready[1]);
    if (_server < 0) {
        close(ready[0]);
        _error = "can't start Xvfb";
        return;
    }
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + kServerStart;
    while (std::chrono::steady_clock::now() < deadline && number.find('\n') == std::string::npos) {
        pollfd p{ready[0], POLLIN, 0};
        // Each poll waits at most 200 ms, so the deadline is checked at least that often.
        if (poll(&p, 1, 200) <= 0) continue;
        char buffer[32];
        const ssize_t got = read(ready[0], buffer, sizeof buffer);
        if (got <= 0) break;  // the server ended without a display
        number.append(buffer, static_cast<size_t>(got));
    }
    close(ready[0]);
    // The number counts only once its newline has arrived.
    if (number.find('\n') == std::string::npos) {
        _error = "Xvfb didn't start (is it installed?)";
        return;
    }
    // atoi stops at the newline.
    _number = std::atoi(number.c_str());
    _display = XOpenDisplay(name().c_str());
    if (_display == nullptr) {
        _error = "can't connect to Xvfb on " + name();
        return;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    // Without XTest no pointer or key can be faked. The connection is dropped so ready() is false,
    // and the server is left for the destructor to end.
    if (!XTestQueryExtension(_display, &event, &error, &major, &minor)) {
        _error = "the X server has no XTest";
        XCloseDisplay(_display);
        _display = nullptr;
    }
}

VirtualDisplay::~VirtualDisplay() { endServer(); }

void VirtualDisplay::endServer() {
    // Closed before the server ends: Xlib ends a process whose connection breaks.
    if (_display != nullptr) XCloseDisplay(_display);
    _display = nullptr;
    // The server never started, or has ended already.
    if (_server <= 0) return;
    kill(_server, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // SIGTERM first, then up to 10 s before SIGKILL. Both paths reap the server.
    while (waitpid(_server, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(_server, SIGKILL);
            waitpid(_server, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    _server = -1;
}

Window VirtualDisplay::findWindow(const std::string& title) const {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    // Only the root's direct children are looked at. Failure gives 0.
    if (XQueryTree(_display, DefaultRootWindow(_display), &root, &parent, &children, &count) == 0) return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(_display, children[i], &attributes) == 0) continue;
        // The first mapped window with exactly this title wins; unmapped ones are skipped.
        if (attributes.map_state == IsViewable && windowTitle(_display, children[i]) == title) found = children[i];
    }
    if (children != nullptr) XFree(children);
    return found;
}

bool VirtualDisplay::geometry(Window window, int* x, int* y, int* width, int* height) const {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(_display, window, &attributes) == 0) return false;
    Window child = 0;
    // Screen coordinates of the window's top left; a window that has gone fails here or above.
    if (!XTranslateCoordinates(_display, window, DefaultRootWindow(_display), 0, 0, x, y, &child)) return false;
    *width = attributes.width;
    *height = attributes.height;
    return true;
}

Picture VirtualDisplay::pictureOf(Window window) const {
    Picture picture;
    int x = 0, y = 0, width = 0, height = 0;
    // A zero-sized or vanished window gives an empty picture, which waitForPicture never accepts.
    if (!geometry(window, &x, &y, &width, &height) || width <= 0 || height <= 0) return picture;
    // Read from the root, not the window, so what is read is what the screen shows. An area
    // reaching past the screen fails the request and gives an empty picture, which is why resize()
    // moves the window to the top left.
    XImage* image = XGetImage(_display, DefaultRootWindow(_display), x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return picture;
    picture.width = width;
    picture.height = height;
    picture.rgb.resize(static_cast<size_t>(width) * height * 3);
    // The position of a mask's lowest set bit: 0xff0000 gives 16.
    auto shiftOf = [](unsigned long mask) {
        int shift = 0;
        while (mask != 0 && (mask & 1) == 0) {
            mask >>= 1;
            ++shift;
        }
        return shift;
    };
    // Each channel is the byte taken after its shift: pixel 0x00ff8040 with the usual masks gives
    // (0xff, 0x80, 0x40).
    const int red = shiftOf(image->red_mask), green = shiftOf(image->green_mask), blue = shiftOf(image->blue_mask);
    // The usual 32-bit pixels are read directly: a person's eye is quick, and so must this be
    // to catch the player mid-jump on a busy machine.
    const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
    for (int row = 0; row < height; ++row) {
        // Rows are `bytes_per_line` apart, which may be more than four bytes times the width.
        const auto* line = reinterpret_cast<const uint32_t*>(image->data + static_cast<size_t>(row) * image->bytes_per_line);
        for (int column = 0; column < width; ++column) {
            const unsigned long pixel = direct ? line[column] : XGetPixel(image, column, row);
            uint8_t* out = &picture.rgb[(static_cast<size_t>(row) * width + column) * 3];
            out[0] = static_cast<uint8_t>(pixel >> red);
            out[1] = static_cast<uint8_t>(pixel >> green);
            out[2] = static_cast<uint8_t>(pixel >> blue);
        }
    }
    XDestroyImage(image);
    return picture;
}

void VirtualDisplay::moveTo(Window window, int x, int y) {
    int left = 0, top = 0, width = 0, height = 0;
    // A window whose geometry fails leaves the offset at 0, so (x, y) is then taken from the
    // screen's top left.
    geometry(window, &left, &top, &width, &height);
    XTestFakeMotionEvent(_display, DefaultScreen(_display), left + x, top + y, CurrentTime);
    XSync(_display, False);
}

void VirtualDisplay::press(Window window, int x, int y) {
    moveTo(window, x, y);
    // Button1 is the left button.
    XTestFakeButtonEvent(_display, Button1, True, CurrentTime);
    XSync(_display, False);
}

void VirtualDisplay::release(Window window, int x, int y) {
    moveTo(window, x, y);
    XTestFakeButtonEvent(_display, Button1, False, CurrentTime);
    XSync(_display, False);
}

void VirtualDisplay::click(Window window, int x, int y) {
    // The pointer is moved before each of the two events, both to the same place.
    press(window, x, y);
    release(window, x, y);
}

// Goes to whichever window has the keyboard focus.
void VirtualDisplay::tapKey(unsigned long keysym) {
    const KeyCode code = XKeysymToKeycode(_display, keysym);
    XTestFakeKeyEvent(_display, code, True, CurrentTime);
    XTestFakeKeyEvent(_display, code, False, CurrentTime);
    XSync(_display, False);
}

void VirtualDisplay::focus(Window window) {
    // If the window goes away, the focus falls back to wherever the pointer is.
    XSetInputFocus(_display, window, RevertToPointerRoot, CurrentTime);
    XSync(_display, False);
}

void VirtualDisplay::focusElsewhere() {
    // Made and mapped once, then reused by every later call.
    if (_other == 0) {
        _other = XCreateSimpleWindow(_display, DefaultRootWindow(_display), 0, 0, 8, 8, 0, 0, 0);
        XMapWindow(_display, _other);
        XSync(_display, False);
    }
    focus(_other);
}

void VirtualDisplay::resize(Window window, int width, int height) {
    // To the screen's top left too, so that the whole window stays on the screen to be read.
    XMoveResizeWindow(_display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(_display, False);
}

void VirtualDisplay::askToClose(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // Sent with no event mask, so it goes to the client that made the window.
    XSendEvent(_display, window, False, NoEventMask, &event);
    XSync(_display, False);
}

void VirtualDisplay::killClientOf(Window window) {
    // The server closes the connection of whichever client made this window.
    XKillClient(_display, window);
    XSync(_display, False);
}

void VirtualDisplay::destroy(Window window) {
    // Destroyed through this process's connection, not the game's.
    XDestroyWindow(_display, window);
    XSync(_display, False);
}

}  // namespace window_testing
