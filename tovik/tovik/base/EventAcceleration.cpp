/*
 * Builds an acceleration event that holds its own copy of the sample.
 */
#include "tovik/base/EventAcceleration.h"

namespace tovik {

EventAcceleration::EventAcceleration(const Acceleration& acc) : Event(Type::ACCELERATION), _acc(acc) {}

}  // namespace tovik
