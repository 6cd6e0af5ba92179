#pragma once
// The base of every listener kind: a callback, the listener id that selects the events it
// receives, and the state the dispatcher keeps on it (registered, paused, priority, node).
//
// A listener starts paused and unregistered. Registering it with the dispatcher retains it;
// a scene-graph listener is resumed when its node runs, a fixed-priority one at registration.

#include <cstdint>
#include <functional>
#include <string>

#include "tovik/base/Ref.h"

namespace tovik {

class Event;
class Node;

class EventListener : public Ref {
public:
    enum class Type : int32_t {
        TOUCH_ONE_BY_ONE = 1,
        TOUCH_ALL_AT_ONCE = 2,
        KEYBOARD = 3,
        ACCELERATION = 5,
        CUSTOM = 8,
    };

    using ListenerID = std::string;

    ~EventListener() override;

    // Whether the listener has the callbacks it needs to be registered.
    virtual bool checkAvailable();
    // A new, unregistered, paused, autoreleased listener with copies of the callbacks; null on failure.
    virtual EventListener* clone() = 0;

    // A disabled listener stays registered but is not served.
    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }

    Type getType() const { return _type; }
    const ListenerID& getListenerID() const { return _listenerID; }
    bool isRegistered() const { return _isRegistered; }
    bool isPaused() const { return _paused; }
    // 0 for scene-graph priority.
    int getFixedPriority() const { return _fixedPriority; }
    Node* getAssociatedNode() const { return _node; }

protected:
    EventListener();

    bool init(Type type, const ListenerID& listenerID, const std::function<void(Event*)>& callback);

    std::function<void(Event*)> _onEvent;

private:
    Type _type = Type::CUSTOM;
    ListenerID _listenerID;
    bool _isRegistered = false;
    int _fixedPriority = 0;
    Node* _node = nullptr;  // not retained: a node removes its listeners before it dies
    bool _paused = true;
    bool _isEnabled = true;

    friend class EventDispatcher;
};

// Event kinds that have a listener id but no listener class: events of these kinds reach nobody.
struct EventListenerMouse {
    static const std::string LISTENER_ID;
};
struct EventListenerFocus {
    static const std::string LISTENER_ID;
};
struct EventListenerController {
    static const std::string LISTENER_ID;
};

}  // namespace tovik
