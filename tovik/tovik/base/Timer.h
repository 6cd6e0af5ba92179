#pragma once
// A repeating call as an object: fires every interval, a given number of times, optionally
// after a first delay, through trigger(), and removes itself through cancel(). Its timing is a
// TimerClock, the same rule the scheduler's own timer records follow.

#include "tovik/base/Ref.h"
#include "tovik/base/TimerClock.h"

namespace tovik {

class Scheduler;

class Timer : public Ref, protected TimerClock {
public:
    // Calls the timer's target.
    virtual void trigger() = 0;
    // Removes the timer from its scheduler.
    virtual void cancel() = 0;

    void setupTimerWithInterval(float seconds, unsigned int repeat, float delay);

    // One scheduler tick. The first tick after scheduling only arms the timer; after that it
    // fires at most once per tick (time beyond the interval is dropped, except the carry-over
    // after the first delay) and cancels itself once it has fired repeat + 1 times.
    void update(float dt);

    using TimerClock::getInterval;
    using TimerClock::getTimesExecuted;
    using TimerClock::setInterval;

protected:
    Timer() = default;

    Scheduler* _scheduler = nullptr;  // not retained: the scheduler outlives its timers
};

}  // namespace tovik
