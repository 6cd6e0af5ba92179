#pragma once
// The engine's source of time. The platform installs one clock at start-up: the real one when a
// window is shown, a virtual one for headless runs, so that a headless run is a pure function
// of its inputs. The director reads the time of day from it; the run loop waits on it, and runs
// its timers on its steady time, which no setting of the time of day moves.

#include <cstdint>

namespace tovik {

// Whole seconds and microseconds, as the director keeps the time of its last frame.
struct TimeOfDay {
    int64_t seconds = 0;
    int32_t microseconds = 0;
};

class Clock {
public:
    virtual ~Clock() = default;

    // Fills `out`; false when the time can't be read.
    virtual bool getTimeOfDay(TimeOfDay& out) = 0;
    // Seconds from an arbitrary start on a clock that only runs forward, at the rate of the time
    // of day: setting the time of day, by hand or by a time service, never moves it. What waits
    // a while (timers, animations) waits on it, so that a clock set back an hour holds nothing up.
    virtual double getSteadySeconds() = 0;
    // Blocks until the next display refresh (a virtual clock just advances to it).
    virtual void waitForNextRefresh() = 0;
    // Sleeps (a virtual clock just advances).
    virtual void sleepFor(double seconds) = 0;

    // The installed clock, or null before the platform installs one. Not owned.
    static Clock* getCurrent();
    static void setCurrent(Clock* clock);

    // Refreshes per second of the display the engine drives.
    static constexpr int kRefreshRate = 60;
};

}  // namespace tovik
