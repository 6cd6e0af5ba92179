/*
 * Creates accelerometer listeners. The user callback is wrapped in a forwarding lambda, which is
 * handed to the base listener and called by the dispatcher with an acceleration event.
 */
#include "tovik/base/EventListenerAcceleration.h"

#include "tovik/base/EventAcceleration.h"

namespace tovik {

const std::string EventListenerAcceleration::LISTENER_ID = "__tk_acceleration";

EventListenerAcceleration* EventListenerAcceleration::create(
    const std::function<void(Acceleration*, Event*)>& callback) {
    auto* listener = new EventListenerAcceleration();
    if (listener->init(callback)) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

EventListenerAcceleration::~EventListenerAcceleration() = default;

bool EventListenerAcceleration::init(const std::function<void(Acceleration*, Event*)>& callback) {
    // Reads the callback at call time through this, so it may be set after the base init, and an
    // empty callback is skipped.
    auto forward = [this](Event* event) {
        auto* accelerationEvent = static_cast<EventAcceleration*>(event);
        if (onAccelerationEvent) {
            onAccelerationEvent(&accelerationEvent->_acc, event);
        }
    };
    if (!EventListener::init(Type::ACCELERATION, LISTENER_ID, forward)) {
        return false;
    }
    onAccelerationEvent = callback;
    return true;
}

// Always true, so a listener with an empty callback can still be registered; its forwarder then
// does nothing.
bool EventListenerAcceleration::checkAvailable() { return true; }

EventListenerAcceleration* EventListenerAcceleration::clone() {
    auto* listener = new EventListenerAcceleration();
    if (!listener->init(onAccelerationEvent)) {
        delete listener;
        return nullptr;
    }
    listener->autorelease();
    return listener;
}

}  // namespace tovik
