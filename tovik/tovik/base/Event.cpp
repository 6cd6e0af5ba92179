/*
 * Stores the type; the stop flag and current target start cleared.
 */
#include "tovik/base/Event.h"

namespace tovik {

Event::Event(Type type) : _type(type) {}

Event::~Event() = default;

}  // namespace tovik
