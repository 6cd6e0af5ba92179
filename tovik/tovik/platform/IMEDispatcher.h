#pragma once
// Hands the platform view's text input and keyboard notifications to the text-input receivers
// (IMEDelegate). It keeps the registered receivers in registration order, and which of them holds
// the keyboard: typed text and deletions go to that one only, keyboard notifications to all.
// The dispatcher never owns its receivers; a receiver removes itself when destroyed. One
// instance, created on first use; dispatches run on the main thread.

#include <cstddef>
#include <vector>

#include "tovik/platform/IMEKeyboardNotificationInfo.h"

namespace tovik {

class IMEDelegate;

class IMEDispatcher {
public:
    static IMEDispatcher* sharedDispatcher();

    // Registers a receiver at the end of the list; nothing for null or one already registered.
    void addDelegate(IMEDelegate* delegate);
    // Forgets the receiver, and takes the keyboard from it when it held it.
    void removeDelegate(IMEDelegate* delegate);
    bool hasDelegate(IMEDelegate* delegate) const;

    // Gives the keyboard to a registered receiver; false (and no change) for one not registered.
    bool attachDelegateWithIME(IMEDelegate* delegate);
    // Takes the keyboard from the receiver; false when it doesn't hold it.
    bool detachDelegateWithIME(IMEDelegate* delegate);
    // The receiver holding the keyboard, or null.
    IMEDelegate* getKeyboardReceiver() const { return _keyboardReceiver; }

    // `length` bytes of UTF-8 to the receiver holding the keyboard; nothing for a null text or
    // length 0.
    void dispatchInsertText(const char* text, size_t length);
    void dispatchDeleteBackward();

    // To every registered receiver, in registration order.
    void dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info);

private:
    IMEDispatcher() = default;

    using Notification = void (IMEDelegate::*)(IMEKeyboardNotificationInfo&);
    void notifyAll(Notification notification, IMEKeyboardNotificationInfo& info);

    std::vector<IMEDelegate*> _delegates;
    IMEDelegate* _keyboardReceiver = nullptr;
};

}  // namespace tovik
