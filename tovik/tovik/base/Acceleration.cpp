#include "tovik/base/Acceleration.h"

namespace tovik {

// A copy is a new object with its own count and id: only the sample is copied.
Acceleration::Acceleration(const Acceleration& other)
    : Ref(), x(other.x), y(other.y), z(other.z), timestamp(other.timestamp) {}

Acceleration& Acceleration::operator=(const Acceleration& other) {
    x = other.x;
    y = other.y;
    z = other.z;
    timestamp = other.timestamp;
    return *this;
}

}  // namespace tovik
