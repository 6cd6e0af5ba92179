#pragma once
// A text-input receiver: something that takes typed text from the on-screen keyboard (a text
// field) and hears the keyboard appear and disappear. It registers itself with the
// IMEDispatcher; every registered receiver hears the keyboard notifications, and the one that
// holds the keyboard also gets the text. A receiver leaves the dispatcher when destroyed.

#include <cstddef>

#include "tovik/platform/IMEKeyboardNotificationInfo.h"

namespace tovik {

class IMEDelegate {
public:
    virtual ~IMEDelegate();

    IMEDelegate(const IMEDelegate&) = delete;
    IMEDelegate& operator=(const IMEDelegate&) = delete;

    // `length` bytes of UTF-8 text typed while this receiver holds the keyboard.
    virtual void insertText(const char* text, size_t length);
    virtual void deleteBackward();

    virtual void keyboardWillShow(IMEKeyboardNotificationInfo& info);
    virtual void keyboardDidShow(IMEKeyboardNotificationInfo& info);
    virtual void keyboardWillHide(IMEKeyboardNotificationInfo& info);
    virtual void keyboardDidHide(IMEKeyboardNotificationInfo& info);

protected:
    IMEDelegate() = default;
};

}  // namespace tovik
