#pragma once
// A named event; the name is the listener id under which it is delivered.

#include <string>

#include "tovik/base/Event.h"

namespace tovik {

class EventCustom : public Event {
public:
    explicit EventCustom(const std::string& eventName);

    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }
    const std::string& getEventName() const { return _eventName; }

private:
    void* _userData = nullptr;
    std::string _eventName;
};

}  // namespace tovik
