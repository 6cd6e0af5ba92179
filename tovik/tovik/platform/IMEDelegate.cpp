#include "tovik/platform/IMEDelegate.h"

#include "tovik/platform/IMEDispatcher.h"

namespace tovik {

IMEDelegate::~IMEDelegate() {
    // The dispatcher must never call a receiver that no longer exists.
    IMEDispatcher::sharedDispatcher()->removeDelegate(this);
}

void IMEDelegate::insertText(const char*, size_t) {}
void IMEDelegate::deleteBackward() {}
void IMEDelegate::keyboardWillShow(IMEKeyboardNotificationInfo&) {}
void IMEDelegate::keyboardDidShow(IMEKeyboardNotificationInfo&) {}
void IMEDelegate::keyboardWillHide(IMEKeyboardNotificationInfo&) {}
void IMEDelegate::keyboardDidHide(IMEKeyboardNotificationInfo&) {}

}  // namespace tovik
