#pragma once
// Receives key presses and releases.

#include <functional>
#include <string>

#include "tovik/base/EventKeyboard.h"
#include "tovik/base/EventListener.h"

namespace tovik {

class EventListenerKeyboard : public EventListener {
public:
    static const std::string LISTENER_ID;

    static EventListenerKeyboard* create();
    ~EventListenerKeyboard() override;

    // Available when at least one of the two callbacks is set.
    bool checkAvailable() override;
    EventListenerKeyboard* clone() override;

    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyPressed;
    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyReleased;

protected:
    EventListenerKeyboard() = default;
    bool init();
};

}  // namespace tovik
