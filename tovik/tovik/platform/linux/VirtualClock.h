#pragma once
// Time that advances only when asked: exactly 1/60 s per refresh, never sleeping. Headless runs,
// tests and benchmarks use it so that every run of the same inputs is the same run. Its steady
// time starts at its time of day and keeps pace with it until the time of day is set.

#include <cstdint>

#include "tovik/platform/Clock.h"

namespace tovik {

class VirtualClock : public Clock {
public:
    // Starts at `startSeconds` on the time-of-day scale.
    explicit VirtualClock(int64_t startSeconds = 1000000000);

    bool getTimeOfDay(TimeOfDay& out) override;
    double getSteadySeconds() override;
    void waitForNextRefresh() override { advanceMicroseconds(0, 1); }
    void sleepFor(double seconds) override;

    // Lets a number of microseconds pass: the time of day and steady time move together. Time
    // can't pass backwards, so a negative number is the time of day set back (stepTimeOfDay).
    void advanceMicroseconds(int64_t microseconds) { advanceMicroseconds(microseconds, 0); }
    // Sets the time of day forward or back by a number of microseconds, as a person or a time
    // service would: steady time doesn't move.
    void stepTimeOfDay(int64_t microseconds) { _stepMicroseconds += microseconds; }
    uint64_t getRefreshCount() const { return _refreshes; }

private:
    void advanceMicroseconds(int64_t microseconds, uint64_t refreshes);
    // Steady time in microseconds.
    int64_t steadyMicroseconds() const;

    int64_t _startMicroseconds;
    // Time is kept as whole refreshes plus what passed beside them, so 60 refreshes are exactly
    // one second although 1/60 s is no whole number of microseconds.
    uint64_t _refreshes = 0;
    int64_t _passedMicroseconds = 0;
    // How far the time of day was set from steady time.
    int64_t _stepMicroseconds = 0;
};

}  // namespace tovik
