#pragma once
// Wall-clock time of day, and the system's monotonic clock for steady time; refreshes follow a
// 60 Hz deadline timer on the monotonic clock (there is no vsync under Xvfb or llvmpipe), so
// ticks stay on schedule even when a frame runs late.

#include <chrono>

#include "tovik/platform/Clock.h"

namespace tovik {

class RealClock : public Clock {
public:
    RealClock();
    bool getTimeOfDay(TimeOfDay& out) override;
    double getSteadySeconds() override;
    void waitForNextRefresh() override;
    void sleepFor(double seconds) override;

private:
    std::chrono::steady_clock::time_point _nextRefresh;
};

}  // namespace tovik
