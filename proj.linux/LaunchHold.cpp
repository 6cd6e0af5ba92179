#include "LaunchHold.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tovik/platform/Clock.h"

LaunchHold::LaunchHold(tovik::Clock& clock, double minimumSeconds)
    : _clock(clock), _minimumSeconds(minimumSeconds), _start(now()) {}

// On steady time: the time of day set while the launch image is up neither shortens nor
// stretches the hold.
double LaunchHold::now() const { return _clock.getSteadySeconds(); }

double LaunchHold::finish() { return finish(nullptr); }

double LaunchHold::finish(const std::function<bool()>& eachRefresh) {
    const double elapsed = std::max(0.0, now() - _start);
    const double rest = _minimumSeconds - elapsed;
    if (rest <= 0) return 0;
    if (!eachRefresh) {
        _clock.sleepFor(rest);
        return rest;
    }
    // Slept a refresh at a time, in whole microseconds that add up to the rest exactly.
    const int64_t total = std::llround(rest * 1e6);
    const int64_t refreshes = std::max<int64_t>(1, std::llround(std::ceil(rest * tovik::Clock::kRefreshRate - 1e-9)));
    int64_t slept = 0;
    for (int64_t refresh = 1; refresh <= refreshes; ++refresh) {
        if (!eachRefresh()) return static_cast<double>(slept) / 1e6;
        const int64_t until = total * refresh / refreshes;
        _clock.sleepFor(static_cast<double>(until - slept) / 1e6);
        slept = until;
    }
    return rest;
}
