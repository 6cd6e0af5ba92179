#pragma once
// A repeating call kept by the scheduler: fires every interval, a given number of times,
// optionally after a first delay. The scheduler's timer arrays own their timers.

#include <climits>

#include "tovik/base/Ref.h"

namespace tovik {

class Scheduler;

// The repeat count that means "forever". It is 2^32 - 2: a timer fires repeat + 1 times, so
// 2^32 - 1 would wrap the count of firings.
constexpr unsigned int TK_REPEAT_FOREVER = UINT_MAX - 1;

class Timer : public Ref {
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

    float getInterval() const { return _interval; }
    void setInterval(float interval) { _interval = interval; }
    unsigned int getTimesExecuted() const { return _timesExecuted; }

protected:
    Timer() = default;

    Scheduler* _scheduler = nullptr;  // not retained: the scheduler outlives its timers
    float _elapsed = -1.0f;           // -1 until the first tick
    bool _runForever = false;
    bool _useDelay = false;
    unsigned int _timesExecuted = 0;
    unsigned int _repeat = 0;
    float _delay = 0.0f;
    float _interval = 0.0f;
};

}  // namespace tovik
