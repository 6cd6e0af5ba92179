#pragma once
// Time that advances only when asked: exactly 1/60 s per refresh, never sleeping. Headless runs,
// tests and benchmarks use it so that every run of the same inputs is the same run.

#include <cstdint>

#include "tovik/platform/Clock.h"

namespace tovik {

class VirtualClock : public Clock {
public:
    // Starts at `startSeconds` on the time-of-day scale.
    explicit VirtualClock(int64_t startSeconds = 1000000000);

    bool getTimeOfDay(TimeOfDay& out) override;
    void waitForNextRefresh() override { advanceMicroseconds(0, 1); }
    void sleepFor(double seconds) override;

    // Moves time by a number of microseconds (negative moves back, as a clock step would).
    void advanceMicroseconds(int64_t microseconds) { advanceMicroseconds(microseconds, 0); }
    uint64_t getRefreshCount() const { return _refreshes; }

private:
    void advanceMicroseconds(int64_t microseconds, uint64_t refreshes);

    int64_t _startMicroseconds;
    // Time is kept as whole refreshes plus an offset, so 60 refreshes are exactly one second
    // although 1/60 s is no whole number of microseconds.
    uint64_t _refreshes = 0;
    int64_t _offsetMicroseconds = 0;
};

}  // namespace tovik
