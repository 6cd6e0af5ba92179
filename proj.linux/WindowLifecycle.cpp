/*
 * Maps window events to at most one background or foreground change per transition. _inBackground
 * drops repeated events, and _minimised holds a minimised window in the background until it is
 * restored.
 */
#include "WindowLifecycle.h"

void WindowLifecycle::handle(tovik::WindowEvent event) {
    using tovik::WindowEvent;
    switch (event) {
        case WindowEvent::FocusLost:
            // Repeats are dropped: a FocusLost followed by a Minimised calls the enterBackground
            // handler only once.
            enterBackground();
            break;
        case WindowEvent::Minimised:
            _minimised = true;
            enterBackground();
            break;
        case WindowEvent::FocusGained:
            // If the window gains focus while minimised, for example when a window manager focuses
            // its icon, the application stays in the background.
            if (!_minimised) enterForeground();
            break;
        case WindowEvent::Restored:
            _minimised = false;
            enterForeground();
            break;
        case WindowEvent::BackPressed:
        case WindowEvent::BackReleased:
            // A window in the background has no keyboard worth listening to.
            if (!_inBackground && _handlers.backKey) _handlers.backKey(event == WindowEvent::BackPressed);
            break;
    }
}

void WindowLifecycle::enterBackground() {
    if (_inBackground) return;
    _inBackground = true;
    if (_handlers.enterBackground) _handlers.enterBackground();
}

void WindowLifecycle::enterForeground() {
    if (!_inBackground) return;
    _inBackground = false;
    if (_handlers.enterForeground) _handlers.enterForeground();
}
