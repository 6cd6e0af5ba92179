#include "tovik/platform/linux/VirtualClock.h"

#include <cmath>

namespace tovik {

VirtualClock::VirtualClock(int64_t startSeconds) : _startMicroseconds(startSeconds * 1000000) {}

bool VirtualClock::getTimeOfDay(TimeOfDay& out) {
    const int64_t now = _startMicroseconds + _offsetMicroseconds +
                        static_cast<int64_t>(_refreshes * 1000000 / Clock::kRefreshRate);
    out.seconds = now / 1000000;
    out.microseconds = static_cast<int32_t>(now % 1000000);
    return true;
}

void VirtualClock::sleepFor(double seconds) {
    if (seconds > 0) {
        advanceMicroseconds(static_cast<int64_t>(std::llround(seconds * 1e6)));
    }
}

void VirtualClock::advanceMicroseconds(int64_t microseconds, uint64_t refreshes) {
    _offsetMicroseconds += microseconds;
    _refreshes += refreshes;
}

}  // namespace tovik
