#pragma once
// Where the engine's GL context lives on Linux. Two hosts share this interface:
//  - EGLSurfacelessHost: Mesa's surfaceless EGL platform, no window and no display needed
//    (headless runs, tests, benchmarks, CI);
//  - SDLWindowHost: an SDL2 window with an OpenGL ES 2.0 context.
// Either way the engine draws into its own framebuffer object (TKES2Renderer); presenting
// copies that framebuffer to the window, or headless waits until it is drawn.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tovik/base/EventTouch.h"

namespace tovik {

// What the window reports beside touches. Losing the focus and being minimised both send the
// application to the background; regaining the focus or being restored brings it back. Back is
// the Escape key.
enum class WindowEvent { FocusLost, FocusGained, Minimised, Restored, BackPressed, BackReleased };

// A finger as the platform reports it: an identity that stays the same from down to up, and
// its position in the points of the view drawn in the host, y downward.
struct PlatformTouch {
    intptr_t identity = 0;
    float x = 0;
    float y = 0;
};

class GLHost {
public:
    virtual ~GLHost() = default;

    virtual bool makeCurrent() = 0;
    // Shows the colour buffer of `framebuffer` (width x height pixels).
    virtual void present(unsigned framebuffer, int width, int height) = 0;
    // Handles pending window events; false once the user asked to quit or the display went away.
    virtual bool pumpEvents() = 0;
    // Whether the window system asks to end the run (a close, a display gone) among the events
    // that came since the last pump, leaving every event queued for it: for the launch, which
    // handles no input but ends early on a close.
    virtual bool quitPending() { return false; }
    virtual bool isHeadless() const = 0;

    // Tells this host's context from every other context the process has made, even one made
    // later at the same address: GL object names are only valid in the context that made them.
    uint64_t contextSerial() const { return _contextSerial; }

    // Receives the fingers of each input event, in the points of the view drawn in this host,
    // so that they go to the view as they come.
    using TouchHandler = std::function<void(EventTouch::EventCode, const std::vector<PlatformTouch>&)>;
    void setTouchHandler(TouchHandler handler) { _touchHandler = std::move(handler); }
    // The size in points of the view drawn in this host (set by the view when it is made): the
    // window's fingers are placed on it.
    void setViewSize(float widthPoints, float heightPoints) {
        _viewWidthPoints = widthPoints;
        _viewHeightPoints = heightPoints;
    }
    // Receives the window's other events; a headless host has none.
    using WindowEventHandler = std::function<void(WindowEvent)>;
    void setWindowEventHandler(WindowEventHandler handler) { _windowEventHandler = std::move(handler); }

    // Where a picture of `sourceWidth` x `sourceHeight` goes in a target of `targetWidth` x
    // `targetHeight`: as large as fits with its aspect ratio kept, centred. Empty (zero width and
    // height) when either size is empty, so a minimised window draws nothing.
    struct Viewport {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };
    static Viewport fitKeepingAspect(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight);

    // Text from the keyboard while text input is on: committed text, the text an input method
    // is composing (empty when the composition ends), and the two editing keys.
    struct TextInput {
        enum class Kind { Commit, Compose, DeleteBackward, Return };
        Kind kind = Kind::Commit;
        std::string text;  // UTF-8
    };
    using TextInputHandler = std::function<void(const TextInput&)>;
    void setTextInputHandler(TextInputHandler handler) { _textInputHandler = std::move(handler); }
    // Turns the keyboard's text input on, with the input method's candidates near the given
    // rectangle (normalised to 0..1 of the window, y downward), or off. Headless there is no
    // keyboard: text arrives only through the handler's callers.
    virtual void startTextInput(float /*x*/, float /*y*/, float /*width*/, float /*height*/) {}
    virtual void stopTextInput() {}

protected:
    TouchHandler _touchHandler;
    float _viewWidthPoints = 0;
    float _viewHeightPoints = 0;
    TextInputHandler _textInputHandler;
    WindowEventHandler _windowEventHandler;

private:
    static uint64_t nextContextSerial();
    const uint64_t _contextSerial = nextContextSerial();

public:

    // A window of `width` x `height` pixels (scaled down to fit the desktop) when a display is set
    // (DISPLAY or WAYLAND_DISPLAY) or, when `headless` is set or no display is, a surfaceless
    // context. Null with `error` filled (SDL's reason for a window) when the one wanted can't be
    // made: a window that can't be made is never replaced by a context that shows nothing.
    static std::unique_ptr<GLHost> create(bool headless, int width, int height, const std::string& title,
                                          std::string* error);
};

}  // namespace tovik
