/*
 * Builds keyboard listeners. Init hands the base listener one forwarding callback that casts each
 * event to a keyboard event, then calls onKeyPressed or onKeyReleased according to its pressed
 * state, skipping whichever is unset.
 */
#include "tovik/base/EventListenerKeyboard.h"

namespace tovik {

const std::string EventListenerKeyboard::LISTENER_ID = "__tk_keyboard";

EventListenerKeyboard* EventListenerKeyboard::create() {
    auto* listener = new EventListenerKeyboard();
    if (listener->init()) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

EventListenerKeyboard::~EventListenerKeyboard() = default;

bool EventListenerKeyboard::init() {
    // The lambda reads the callbacks at call time, so callbacks set after create still receive
    // events.
    auto forward = [this](Event* event) {
        auto* keyboardEvent = static_cast<EventKeyboard*>(event);
        if (keyboardEvent->isPressed()) {
            if (onKeyPressed) {
                onKeyPressed(keyboardEvent->getKeyCode(), event);
            }
        } else if (onKeyReleased) {
            onKeyReleased(keyboardEvent->getKeyCode(), event);
        }
    };
    return EventListener::init(Type::KEYBOARD, LISTENER_ID, forward);
}

bool EventListenerKeyboard::checkAvailable() { return onKeyPressed != nullptr || onKeyReleased != nullptr; }

EventListenerKeyboard* EventListenerKeyboard::clone() {
    // A fresh init binds the clone's forwarding callback to the clone, not to this listener.
    auto* listener = new EventListenerKeyboard();
    if (!listener->init()) {
        delete listener;
        return nullptr;
    }
    listener->autorelease();
    listener->onKeyPressed = onKeyPressed;
    listener->onKeyReleased = onKeyReleased;
    return listener;
}

}  // namespace tovik
