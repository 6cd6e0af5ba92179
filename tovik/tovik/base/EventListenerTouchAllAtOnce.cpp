/*
 * Builds listeners that receive all touches of a phase in one call. Each registers with the base
 * listener without a forwarding callback and counts as available once any of its four touch
 * callbacks is set.
 */
#include "tovik/base/EventListenerTouchAllAtOnce.h"

namespace tovik {

const std::string EventListenerTouchAllAtOnce::LISTENER_ID = "__tk_touch_all_at_once";

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
    auto* listener = new EventListenerTouchAllAtOnce();
    if (listener->init()) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

EventListenerTouchAllAtOnce::~EventListenerTouchAllAtOnce() = default;

bool EventListenerTouchAllAtOnce::init() {
    // No forwarding callback is passed, so nothing in this listener itself calls the four touch
    // callbacks.
    return EventListener::init(Type::TOUCH_ALL_AT_ONCE, LISTENER_ID, nullptr);
}

bool EventListenerTouchAllAtOnce::checkAvailable() {
    return onTouchesBegan != nullptr || onTouchesMoved != nullptr || onTouchesEnded != nullptr ||
           onTouchesCancelled != nullptr;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::clone() {
    auto* listener = new EventListenerTouchAllAtOnce();
    if (!listener->init()) {
        delete listener;
        return nullptr;
    }
    // The clone gets its own init and then copies only the four callbacks.
    listener->autorelease();
    listener->onTouchesBegan = onTouchesBegan;
    listener->onTouchesMoved = onTouchesMoved;
    listener->onTouchesEnded = onTouchesEnded;
    listener->onTouchesCancelled = onTouchesCancelled;
    return listener;
}

}  // namespace tovik
