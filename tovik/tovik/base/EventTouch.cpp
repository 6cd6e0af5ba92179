/*
 * Constructs touch events with room for MAX_TOUCHES touches reserved up front.
 */
#include "tovik/base/EventTouch.h"

namespace tovik {

EventTouch::EventTouch() : Event(Type::TOUCH) { _touches.reserve(MAX_TOUCHES); }

}  // namespace tovik
