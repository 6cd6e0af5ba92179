#pragma once
// Turns the window's events into the application's life cycle. Losing the focus or being
// minimised sends the application to the background once, however many of those events come;
// regaining the focus or being restored brings it back to the foreground once. A window that
// was minimised stays in the background while it only gains the focus (some window managers
// focus an icon) until it is restored. Escape is passed on as the back key.

#include <functional>

#include "tovik/platform/linux/GLHost.h"

class WindowLifecycle {
public:
    struct Handlers {
        std::function<void()> enterBackground;
        std::function<void()> enterForeground;
        std::function<void(bool pressed)> backKey;
    };

    explicit WindowLifecycle(Handlers handlers) : _handlers(std::move(handlers)) {}

    void handle(tovik::WindowEvent event);

    bool isInBackground() const { return _inBackground; }

private:
    void enterBackground();
    void enterForeground();

    Handlers _handlers;
    bool _inBackground = false;
    bool _minimised = false;
};
