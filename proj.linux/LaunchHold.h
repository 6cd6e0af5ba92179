#pragma once
// Makes the launch last at least a minimum time (the launch image stays up meanwhile): notes
// the time when the launch starts and, when it ends early, sleeps the rest on the installed
// clock, so a headless run on the virtual clock counts the hold in virtual time.

#include <functional>

namespace tovik {
class Clock;
}

class LaunchHold {
public:
    static constexpr double kMinimumSeconds = 3.5;

    // Notes the start on `clock`.
    explicit LaunchHold(tovik::Clock& clock, double minimumSeconds = kMinimumSeconds);

    // Sleeps what is left of the minimum; returns the seconds slept (0 when the launch already
    // took long enough). A clock that went back since the start never makes it sleep longer
    // than the minimum.
    double finish();
    // The same, calling `eachRefresh` at the start of every display refresh of the hold (a window
    // shows the launch image again at each); the hold lasts exactly as long as without it, unless
    // `eachRefresh` returns false (the run is to end): the hold then ends at once, and the
    // seconds slept until then are returned.
    double finish(const std::function<bool()>& eachRefresh);

private:
    double now() const;

    tovik::Clock& _clock;
    double _minimumSeconds;
    double _start;
};
