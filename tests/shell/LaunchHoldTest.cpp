#include "LaunchHold.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tovik/platform/linux/VirtualClock.h"

namespace {

double secondsOf(tovik::VirtualClock& clock) {
    tovik::TimeOfDay time;
    clock.getTimeOfDay(time);
    return static_cast<double>(time.seconds) + time.microseconds / 1e6;
}

// The launch's own work moves the clock by `work` seconds; the hold sleeps the rest of 3.5 s on
// the same clock, so it counts in virtual time and the test never sleeps.
TEST(LaunchHoldTest, TheLaunchLastsAtLeastThreeAndAHalfSeconds) {
    struct Case {
        double work;
        double slept;
    } cases[] = {
        {1.0, 2.5}, {4.0, 0.0}, {3.5, 0.0}, {0.0, 3.5}, {3.25, 0.25},
        // A clock stepped back during the launch never stretches the hold past the minimum.
        {-10.0, 3.5},
    };
    for (const Case& c : cases) {
        tovik::VirtualClock clock;
        const double start = secondsOf(clock);
        LaunchHold hold(clock);
        clock.advanceMicroseconds(static_cast<int64_t>(c.work * 1e6));
        EXPECT_NEAR(hold.finish(), c.slept, 1e-6) << "work " << c.work;
        EXPECT_NEAR(secondsOf(clock) - start, c.work + c.slept, 1e-6) << "work " << c.work;
    }
    // The time of day set while the launch image is up, forward or back, moves nothing: the hold
    // counts steady time.
    for (const double step : {3600.0, -3600.0}) {
        tovik::VirtualClock clock;
        LaunchHold hold(clock);
        clock.advanceMicroseconds(1000000);
        clock.stepTimeOfDay(static_cast<int64_t>(step * 1e6));
        EXPECT_NEAR(hold.finish(), 2.5, 1e-6) << "time of day set by " << step << " s";
    }
}

// A window shows the launch image again at every refresh of the hold: once at its start, then
// every 1/60 s, and the hold ends exactly where a plain one does.
TEST(LaunchHoldTest, TheImageIsShownAtEveryRefreshOfAnUnchangedHold) {
    struct Case {
        double work;
        size_t refreshes;
    } cases[] = {{1.0, 150}, {0.0, 210}, {3.49, 1}, {4.0, 0}};
    for (const Case& c : cases) {
        tovik::VirtualClock clock;
        const double start = secondsOf(clock);
        LaunchHold hold(clock);
        clock.advanceMicroseconds(static_cast<int64_t>(c.work * 1e6));
        std::vector<double> shownAt;
        hold.finish([&] {
            shownAt.push_back(secondsOf(clock) - start);
            return true;
        });
        EXPECT_EQ(shownAt.size(), c.refreshes) << "work " << c.work;
        EXPECT_NEAR(secondsOf(clock) - start, std::max(3.5, c.work), 1e-6) << "work " << c.work;
        if (shownAt.empty()) continue;
        EXPECT_NEAR(shownAt.front(), c.work, 1e-6);
        for (size_t i = 1; i < shownAt.size(); ++i) {
            EXPECT_NEAR(shownAt[i] - shownAt[i - 1], 1.0 / 60, 1e-5) << "work " << c.work << ", refresh " << i;
        }
    }
}

// A refresh that asks to end the run (a close, a signal, a display gone) ends the hold there:
// no refresh after it, no sleep after it, and what was slept until then is returned.
TEST(LaunchHoldTest, ARefreshThatAsksToEndEndsTheHoldAtOnce) {
    struct Case {
        int endingRefresh;  // of the 210 a full hold has
        double slept;
    } cases[] = {{1, 0.0}, {2, 3.5 / 210}, {105, 3.5 * 104 / 210}, {210, 3.5 * 209 / 210}};
    for (const Case& c : cases) {
        tovik::VirtualClock clock;
        const double start = secondsOf(clock);
        LaunchHold hold(clock);
        int refreshes = 0;
        const double slept = hold.finish([&] { return ++refreshes < c.endingRefresh; });
        EXPECT_EQ(refreshes, c.endingRefresh);
        EXPECT_NEAR(slept, c.slept, 1e-6) << "ended at refresh " << c.endingRefresh;
        EXPECT_NEAR(secondsOf(clock) - start, c.slept, 1e-6) << "ended at refresh " << c.endingRefresh;
    }
}

}  // namespace
