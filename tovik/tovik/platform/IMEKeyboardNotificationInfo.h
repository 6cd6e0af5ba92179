#pragma once
// What the platform view tells text-input receivers about the on-screen keyboard moving.

#include "tovik/math/Rect.h"

namespace tovik {

struct IMEKeyboardNotificationInfo {
    Rect begin;             // the keyboard's frame before the change, in design points
    Rect end;               // and after it
    float duration = 0.0f;  // the length of its animation, in seconds
};

}  // namespace tovik
