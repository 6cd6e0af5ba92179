#pragma once
// A touch phase for up to five touches. The sender sets the code just before dispatching.

#include <vector>

#include "tovik/base/Event.h"

namespace tovik {

class Touch;

class EventTouch : public Event {
public:
    // The most fingers tracked at once.
    static const int MAX_TOUCHES = 5;

    enum class EventCode : int32_t {
        BEGAN = 0,
        MOVED = 1,
        ENDED = 2,
        CANCELLED = 3,
    };

    EventTouch();

    EventCode getEventCode() const { return _eventCode; }
    void setEventCode(EventCode eventCode) { _eventCode = eventCode; }
    // The touches are not retained: the GL view owns them for the dispatch.
    const std::vector<Touch*>& getTouches() const { return _touches; }
    void setTouches(const std::vector<Touch*>& touches) { _touches = touches; }

private:
    EventCode _eventCode = EventCode::BEGAN;
    std::vector<Touch*> _touches;
};

}  // namespace tovik
