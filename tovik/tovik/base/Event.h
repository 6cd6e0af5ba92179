#pragma once
// Events and their listeners.
//
// An event is a value object built by its sender (the GL view for touches, the device for
// acceleration, the director and the game for custom events), usually on the stack, and handed
// synchronously to `EventDispatcher::dispatchEvent`. The event's type decides its listener id,
// and the dispatcher serves the registered listeners with that id in priority order.
// Listeners are created autoreleased and retained by the dispatcher while registered; events
// are never retained by anyone.

#include <cstdint>

#include "tovik/base/Ref.h"

namespace tovik {

class Node;

class Event : public Ref {
public:
    enum class Type : int32_t {
        TOUCH = 0,
        KEYBOARD = 1,
        ACCELERATION = 2,
        MOUSE = 3,
        FOCUS = 4,
        GAME_CONTROLLER = 5,
        CUSTOM = 6,
    };

    explicit Event(Type type);
    ~Event() override;

    Type getType() const { return _type; }

    // A listener that stops the event ends its dispatch after its own callback.
    void stopPropagation() { _isStopped = true; }
    bool isStopped() const { return _isStopped; }

    // The node whose listener is being called; set by the dispatcher before every callback.
    Node* getCurrentTarget() const { return _currentTarget; }

protected:
    void setCurrentTarget(Node* target) { _currentTarget = target; }

    Type _type;
    bool _isStopped = false;
    Node* _currentTarget = nullptr;  // not retained

    friend class EventDispatcher;
};

}  // namespace tovik
