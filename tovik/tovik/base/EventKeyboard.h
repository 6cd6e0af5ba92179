#pragma once
// A key pressed or released.

#include "tovik/base/Event.h"

namespace tovik {

class EventKeyboard : public Event {
public:
    // Key codes are the platform layer's numbers; the engine only passes them on.
    enum class KeyCode : int32_t {
        KEY_NONE = 0,
        // The back key (Escape on a desktop keyboard).
        KEY_BACK = 6,
    };

    EventKeyboard(KeyCode keyCode, bool isPressed);

    KeyCode getKeyCode() const { return _keyCode; }
    bool isPressed() const { return _isPressed; }

private:
    KeyCode _keyCode;
    bool _isPressed;
};

}  // namespace tovik
