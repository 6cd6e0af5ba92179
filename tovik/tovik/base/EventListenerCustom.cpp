/*
 * Creates listeners for named custom events. The event name becomes the listener id, and a
 * forwarding lambda casts each event to a custom event before calling the user callback.
 */
#include "tovik/base/EventListenerCustom.h"

#include "tovik/base/EventCustom.h"

namespace tovik {

EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 const std::function<void(EventCustom*)>& callback) {
    auto* listener = new EventListenerCustom();
    if (listener->init(eventName, callback)) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

EventListenerCustom::~EventListenerCustom() = default;

bool EventListenerCustom::init(const ListenerID& listenerId, const std::function<void(EventCustom*)>& callback) {
    _onCustomEvent = callback;
    auto forward = [this](Event* event) {
        if (_onCustomEvent) {
            _onCustomEvent(static_cast<EventCustom*>(event));
        }
    };
    return EventListener::init(Type::CUSTOM, listenerId, forward);
}

// Also needs a non-empty user callback, so a listener created with an empty one is refused at
// registration.
bool EventListenerCustom::checkAvailable() { return EventListener::checkAvailable() && _onCustomEvent != nullptr; }

EventListenerCustom* EventListenerCustom::clone() {
    auto* listener = new EventListenerCustom();
    // Reuses the listener id, so the clone listens for the same event name.
    if (!listener->init(getListenerID(), _onCustomEvent)) {
        delete listener;
        return nullptr;
    }
    listener->autorelease();
    return listener;
}

}  // namespace tovik
