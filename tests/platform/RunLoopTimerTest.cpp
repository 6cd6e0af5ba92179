// Run-loop timers on the virtual clock: fire times, order, cancelling, timers scheduled from
// inside a firing, and the time of day set while they wait.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "tovik/platform/linux/RealClock.h"
#include "tovik/platform/linux/RunLoop.h"
#include "tovik/platform/linux/VirtualClock.h"

using namespace tovik;

namespace {

class RunLoopTimerTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setCurrent(&_clock); }
    void TearDown() override {
        for (uint64_t id : _ids) _loop->cancelTimer(id);
        Clock::setCurrent(nullptr);
    }
    uint64_t schedule(double seconds, const std::string& name) {
        const uint64_t id = _loop->scheduleTimer(seconds, [this, name] { fired.push_back(name + "@" + std::to_string(_clock.getRefreshCount())); });
        _ids.push_back(id);
        return id;
    }
    void passes(int count) {
        for (int i = 0; i < count; ++i) _loop->runOnce();
    }

    VirtualClock _clock;
    RunLoop* _loop = RunLoop::getMain();
    std::vector<uint64_t> _ids;
    std::vector<std::string> fired;
};

TEST_F(RunLoopTimerTest, FiresOnTheFirstPassAtOrAfterItsTimeInOrderOfTime) {
    schedule(0.5, "half");      // 30 refreshes
    schedule(0.1, "tenth");     // 6 refreshes
    schedule(0.5, "half-too");  // a tie: after "half", scheduled first
    schedule(0, "now");
    passes(40);
    EXPECT_EQ(fired, (std::vector<std::string>{"now@1", "tenth@6", "half@30", "half-too@30"}));
    EXPECT_EQ(_loop->getTimerCount(), 0u);
}

TEST_F(RunLoopTimerTest, CancelledTimersNeverFireAndCancelTwiceFails) {
    const uint64_t id = schedule(0.1, "cancelled");
    schedule(0.2, "kept");
    EXPECT_TRUE(_loop->cancelTimer(id));
    EXPECT_FALSE(_loop->cancelTimer(id));
    passes(20);
    EXPECT_EQ(fired, (std::vector<std::string>{"kept@12"}));
}

// The end of a run drops what is still pending: nothing fires, and what the callbacks hold goes
// at once, even when letting it go cancels another timer.
TEST_F(RunLoopTimerTest, CancellingAllDropsEveryTimerAndWhatItHoldsUnfired) {
    auto held = std::make_shared<int>(1);
    const uint64_t other = schedule(1.0, "other");
    std::shared_ptr<void> cancelsOther(nullptr, [this, other](void*) { _loop->cancelTimer(other); });
    _loop->scheduleTimer(0.5, [held, cancelsOther] {});
    schedule(0.2, "plain");
    cancelsOther.reset();
    EXPECT_EQ(held.use_count(), 2);
    EXPECT_EQ(_loop->cancelAllTimers(), 3u);
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_EQ(_loop->getTimerCount(), 0u);
    passes(80);
    EXPECT_TRUE(fired.empty());
}

TEST_F(RunLoopTimerTest, ATimerScheduledWhileFiringWaitsForTheNextPass) {
    int chained = 0;
    std::function<void()> again = [&] {
        if (++chained < 3) _ids.push_back(_loop->scheduleTimer(0, again));
    };
    _ids.push_back(_loop->scheduleTimer(0, again));
    _loop->runOnce();
    EXPECT_EQ(chained, 1);
    _loop->runOnce();
    EXPECT_EQ(chained, 2);
    passes(3);
    EXPECT_EQ(chained, 3);
}

TEST_F(RunLoopTimerTest, ATimerMayCancelAnotherDueInTheSamePass) {
    uint64_t victim = 0;
    _ids.push_back(_loop->scheduleTimer(0.1, [&] { _loop->cancelTimer(victim); }));
    victim = schedule(0.1, "victim");
    passes(10);
    EXPECT_TRUE(fired.empty());
}

TEST_F(RunLoopTimerTest, TimeFollowsTheInstalledClock) {
    const double start = RunLoop::now();
    _clock.advanceMicroseconds(2500000);
    EXPECT_DOUBLE_EQ(RunLoop::now() - start, 2.5);
    schedule(1, "late");
    _clock.sleepFor(5);  // a sleep moves virtual time; the next pass fires what is due
    passes(1);
    EXPECT_EQ(fired.size(), 1u);
}

// The time of day set back or forward (by hand, or by a time service) moves no timer: each fires
// after its delay, as if the clock had been left alone.
TEST_F(RunLoopTimerTest, SettingTheTimeOfDayMovesNoTimer) {
    for (const double step : {-3600.0, 3600.0, -0.25}) {
        VirtualClock clock;
        Clock::setCurrent(&clock);
        uint64_t firedAt = 0;
        const uint64_t id = _loop->scheduleTimer(0.5, [&] { firedAt = clock.getRefreshCount(); });
        passes(10);
        clock.stepTimeOfDay(std::llround(step * 1e6));
        passes(30);
        EXPECT_EQ(firedAt, 30u) << "the time of day set by " << step << " s";
        _loop->cancelTimer(id);
    }
}

// In a window the loop runs on the real clock, whose steady time is the system's monotonic clock,
// which no setting of the time of day moves (the machine's own time of day can't be set from a
// test: a step in it is the one above, through the installed clock). The clock goes back out
// however the check ends.
TEST(RunLoopRealClockTest, TimersRunOnTheMonotonicClock) {
    struct Installed {
        RealClock clock;
        Installed() { Clock::setCurrent(&clock); }
        ~Installed() { Clock::setCurrent(nullptr); }
    } real;
    auto monotonic = [] {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
    };
    const double before = monotonic();
    const double steady = RunLoop::now();
    const double after = monotonic();
    // A microsecond's leeway for rounding to doubles.
    EXPECT_GE(steady, before - 1e-6);
    EXPECT_LE(steady, after + 1e-6);
}

}  // namespace
