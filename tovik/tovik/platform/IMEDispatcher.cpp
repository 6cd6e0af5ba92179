#include "tovik/platform/IMEDispatcher.h"

#include <algorithm>

#include "tovik/platform/IMEDelegate.h"

namespace tovik {

IMEDispatcher* IMEDispatcher::sharedDispatcher() {
    // Created once, thread-safely. Never deleted: receivers with static storage remove themselves
    // while the process exits, in an order static destruction doesn't control, and must still
    // find it. The system takes the memory back at exit.
    static IMEDispatcher* const instance = new IMEDispatcher();
    return instance;
}

void IMEDispatcher::addDelegate(IMEDelegate* delegate) {
    if (delegate == nullptr || hasDelegate(delegate)) return;
    _delegates.push_back(delegate);
}

void IMEDispatcher::removeDelegate(IMEDelegate* delegate) {
    _delegates.erase(std::remove(_delegates.begin(), _delegates.end(), delegate), _delegates.end());
    if (_keyboardReceiver == delegate) _keyboardReceiver = nullptr;
}

bool IMEDispatcher::hasDelegate(IMEDelegate* delegate) const {
    return std::find(_delegates.begin(), _delegates.end(), delegate) != _delegates.end();
}

bool IMEDispatcher::attachDelegateWithIME(IMEDelegate* delegate) {
    if (delegate == nullptr || !hasDelegate(delegate)) return false;
    _keyboardReceiver = delegate;
    return true;
}

bool IMEDispatcher::detachDelegateWithIME(IMEDelegate* delegate) {
    if (delegate == nullptr || _keyboardReceiver != delegate) return false;
    _keyboardReceiver = nullptr;
    return true;
}

void IMEDispatcher::dispatchInsertText(const char* text, size_t length) {
    if (text == nullptr || length == 0) return;
    if (_keyboardReceiver != nullptr) _keyboardReceiver->insertText(text, length);
}

void IMEDispatcher::dispatchDeleteBackward() {
    if (_keyboardReceiver != nullptr) _keyboardReceiver->deleteBackward();
}

void IMEDispatcher::dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info) {
    notifyAll(&IMEDelegate::keyboardWillShow, info);
}

void IMEDispatcher::dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info) {
    notifyAll(&IMEDelegate::keyboardDidShow, info);
}

void IMEDispatcher::dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info) {
    notifyAll(&IMEDelegate::keyboardWillHide, info);
}

void IMEDispatcher::dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info) {
    notifyAll(&IMEDelegate::keyboardDidHide, info);
}

void IMEDispatcher::notifyAll(Notification notification, IMEKeyboardNotificationInfo& info) {
    // A receiver may register or remove receivers (itself included) while it is told: walk a
    // snapshot and skip any that left meanwhile, so that none is called after it is gone.
    const std::vector<IMEDelegate*> snapshot = _delegates;
    for (IMEDelegate* delegate : snapshot) {
        if (hasDelegate(delegate)) (delegate->*notification)(info);
    }
}

}  // namespace tovik
