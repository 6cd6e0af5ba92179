#pragma once
// An SDL2 window with an OpenGL ES 2.0 context (depth 24, stencil 8). The engine draws into its
// own framebuffer; present() blits it to the window, scaled to fit it with its aspect ratio kept.

#include <SDL2/SDL.h>

#include <string>

#include "tovik/platform/linux/GLHost.h"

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
    bool isHeadless() const override { return false; }
    // SDL's text input: typed and composed text, with the input method's window placed by the
    // rectangle.
    void startTextInput(float x, float y, float width, float height) override;
    void stopTextInput() override;

private:
    using BlitFramebufferFn = void (*)(int, int, int, int, int, int, int, int, unsigned, unsigned);

    SDL_Window* _window = nullptr;
    SDL_GLContext _context = nullptr;
    BlitFramebufferFn _blitFramebuffer = nullptr;
    bool _sdlStarted = false;
    // An input method is composing: its keys edit the composition, not the field.
    bool _composing = false;
    // The size of the last frame presented, to place touches on it.
    int _frameWidth = 0;
    int _frameHeight = 0;
};

}  // namespace tovik
