/*
 * Builds a keyboard event from a key code and press state.
 */
#include "tovik/base/EventKeyboard.h"

namespace tovik {

EventKeyboard::EventKeyboard(KeyCode keyCode, bool isPressed)
    : Event(Type::KEYBOARD), _keyCode(keyCode), _isPressed(isPressed) {}

}  // namespace tovik
