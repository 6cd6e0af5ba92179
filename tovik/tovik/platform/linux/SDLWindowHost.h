#pragma once
// An SDL2 window with an OpenGL ES 2.0 context (depth 24, stencil 8). The engine draws into its
// own framebuffer; present() blits it to the window, scaled to fit it with its aspect ratio kept.
// A window sized beyond what GL can draw into is sized back and gets no frame meanwhile. A display
// that goes away (on X11: the server ends, the connection is killed, the window is destroyed from
// outside) is named on the error stream and ends the run as closing the window does; nothing is
// drawn into it any more.

#include <SDL2/SDL.h>

#include <string>

#include "tovik/platform/linux/GLHost.h"
#include "tovik/platform/linux/X11WindowWatch.h"

namespace tovik {

class SDLWindowHost : public GLHost {
public:
    SDLWindowHost() = default;
    ~SDLWindowHost() override;

    // Opens a window of about `width` x `height` pixels, scaled down to fit the desktop.
    bool init(int width, int height, const std::string& title, std::string* error);

    bool makeCurrent() override;
    void present(unsigned framebuffer, int width, int height) override;
    bool pumpEvents() override;
    bool quitPending() override;
    bool isHeadless() const override { return false; }
    // SDL's text input: typed and composed text, with the input method's window placed by the
    // rectangle.
    void startTextInput(float x, float y, float width, float height) override;
    void stopTextInput() override;

private:
    // The display or the window is gone; said once on the error stream by reportLoss.
    bool lost() const { return _x11.connectionLost() || _x11.windowDestroyed(); }
    void reportLoss();
    // The size GL will draw into now; false when the frame must not be drawn (see present).
    bool drawableSize(int* width, int* height);

    using BlitFramebufferFn = void (*)(int, int, int, int, int, int, int, int, unsigned, unsigned);

    SDL_Window* _window = nullptr;
    SDL_GLContext _context = nullptr;
    BlitFramebufferFn _blitFramebuffer = nullptr;
    bool _sdlStarted = false;
    // Made before SDL starts, so that SDL keeps the handlers it puts in place.
    X11WindowWatch _x11;
    bool _lossReported = false;
    // The largest drawable GL can draw into: the viewport's and the renderbuffers' limits.
    int _maxDrawableWidth = 0;
    int _maxDrawableHeight = 0;
    // An input method is composing: its keys edit the composition, not the field.
    bool _composing = false;
    // The size of the last frame presented, to place touches on it.
    int _frameWidth = 0;
    int _frameHeight = 0;
};

}  // namespace tovik
