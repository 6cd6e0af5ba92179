#include "tovik/platform/linux/VirtualClock.h"

#include <cmath>

namespace tovik {

VirtualClock::VirtualClock(int64_t startSeconds) : _startMicroseconds(startSeconds * 1000000) {}

int64_t VirtualClock::steadyMicroseconds() const {
    return _startMicroseconds + _passedMicroseconds + static_cast<int64_t>(_refreshes * 1000000 / Clock::kRefreshRate);
}

bool VirtualClock::getTimeOfDay(TimeOfDay& out) {
    const int64_t now = steadyMicroseconds() + _stepMicroseconds;
    out.seconds = now / 1000000;
    out.microseconds = static_cast<int32_t>(now % 1000000);
    return true;
}

double VirtualClock::getSteadySeconds() {
    // Summed as a time of day is read, so that while the time of day is left alone both give the
    // same seconds to the last bit.
    const int64_t now = steadyMicroseconds();
    return static_cast<double>(now / 1000000) + static_cast<double>(now % 1000000) * 1e-6;
}

void VirtualClock::sleepFor(double seconds) {
    if (seconds > 0) {
        advanceMicroseconds(static_cast<int64_t>(std::llround(seconds * 1e6)));
    }
}

void VirtualClock::advanceMicroseconds(int64_t microseconds, uint64_t refreshes) {
    if (microseconds < 0) {
        stepTimeOfDay(microseconds);
    } else {
        _passedMicroseconds += microseconds;
    }
    _refreshes += refreshes;
}

}  // namespace tovik
