#include "LaunchHold.h"

#include <algorithm>

#include "tovik/platform/Clock.h"

LaunchHold::LaunchHold(tovik::Clock& clock, double minimumSeconds)
    : _clock(clock), _minimumSeconds(minimumSeconds), _start(now()) {}

double LaunchHold::now() const {
    tovik::TimeOfDay time;
    if (!_clock.getTimeOfDay(time)) return 0;
    return static_cast<double>(time.seconds) + time.microseconds / 1e6;
}

double LaunchHold::finish() {
    const double elapsed = std::max(0.0, now() - _start);
    const double rest = _minimumSeconds - elapsed;
    if (rest <= 0) return 0;
    _clock.sleepFor(rest);
    return rest;
}
