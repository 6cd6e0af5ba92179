#include "tovik/platform/linux/RealClock.h"

#include <sys/time.h>

#include <thread>

namespace tovik {

namespace {
constexpr std::chrono::nanoseconds kRefreshPeriod{1000000000 / Clock::kRefreshRate};
}

RealClock::RealClock() : _nextRefresh(std::chrono::steady_clock::now()) {}

bool RealClock::getTimeOfDay(TimeOfDay& out) {
    timeval now{};
    if (gettimeofday(&now, nullptr) != 0) {
        return false;
    }
    out.seconds = now.tv_sec;
    out.microseconds = static_cast<int32_t>(now.tv_usec);
    return true;
}

double RealClock::getSteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void RealClock::waitForNextRefresh() {
    auto now = std::chrono::steady_clock::now();
    _nextRefresh += kRefreshPeriod;
    if (_nextRefresh < now) {
        // Fell behind by more than a refresh (a long frame): resume from now instead of
        // firing a burst of catch-up ticks.
        _nextRefresh = now;
        return;
    }
    std::this_thread::sleep_until(_nextRefresh);
}

void RealClock::sleepFor(double seconds) {
    if (seconds > 0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
}

}  // namespace tovik
