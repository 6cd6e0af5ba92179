/*
 * Builds a custom event whose name is also its listener id.
 */
#include "tovik/base/EventCustom.h"

namespace tovik {

EventCustom::EventCustom(const std::string& eventName) : Event(Type::CUSTOM), _eventName(eventName) {}

}  // namespace tovik
