/*
 * Defines the listener ids of event kinds that have no listener class, plus the base listener's
 * setup and availability check.
 */
#include "tovik/base/EventListener.h"

namespace tovik {

const std::string EventListenerMouse::LISTENER_ID = "__tk_mouse";
const std::string EventListenerFocus::LISTENER_ID = "__tk_focus_event";
const std::string EventListenerController::LISTENER_ID = "__tk_controller";

EventListener::EventListener() = default;

EventListener::~EventListener() = default;

// Always succeeds; resets the dispatcher's state so the listener starts unregistered, paused and
// enabled.
bool EventListener::init(Type type, const ListenerID& listenerID, const std::function<void(Event*)>& callback) {
    _onEvent = callback;
    _type = type;
    _listenerID = listenerID;
    _isRegistered = false;
    _paused = true;
    _isEnabled = true;
    return true;
}

bool EventListener::checkAvailable() { return _onEvent != nullptr; }

}  // namespace tovik
