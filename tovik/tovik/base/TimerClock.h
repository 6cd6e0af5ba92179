#pragma once
// The timing rule of a repeating call: when it fires, how often, and when its count is done.
// `Timer` keeps one, and the scheduler keeps one in each of its timer records, so that both
// follow the same arithmetic.
//
// A tick is split in two around the call, so that the caller makes the call itself:
//     if (clock.tick(dt)) { call(clock.getElapsed()); clock.fired(); }
//     if (clock.isExhausted()) { cancel; }
// The first tick after setup only arms the clock. After that the clock fires at most once per
// tick (time beyond the interval is dropped, except the carry-over after the first delay), and
// a clock that does not run forever is exhausted once it has fired repeat + 1 times.

#include <climits>

namespace tovik {

// The repeat count that means "forever". It is 2^32 - 2: a timer fires repeat + 1 times, so
// 2^32 - 1 would wrap the count of firings.
constexpr unsigned int TK_REPEAT_FOREVER = UINT_MAX - 1;

class TimerClock {
public:
    void setup(float interval, unsigned int repeat, float delay) {
        _elapsed = -1.0f;
        _interval = interval;
        _delay = delay;
        _useDelay = delay > 0.0f;
        _repeat = repeat;
        _runForever = repeat == TK_REPEAT_FOREVER;
        _timesExecuted = 0;
    }

    // Arms the clock on its first tick, else adds dt. True when the timer fires on this tick:
    // the caller then fires with getElapsed() and calls fired().
    bool tick(float dt) {
        if (_elapsed == -1.0f) {
            _elapsed = 0.0f;
            _timesExecuted = 0;
            return false;
        }
        _elapsed += dt;
        return _elapsed >= (_useDelay ? _delay : _interval);
    }

    // Restarts the count after a firing. The first firing after a delay keeps the time beyond
    // the delay; a timer that runs forever without a delay does not count its firings.
    void fired() {
        if (_useDelay) {
            _elapsed -= _delay;
            _useDelay = false;
            ++_timesExecuted;
        } else {
            _elapsed = 0.0f;
            if (!_runForever) {
                ++_timesExecuted;
            }
        }
    }

    bool isExhausted() const { return !_runForever && _timesExecuted > _repeat; }

    float getElapsed() const { return _elapsed; }
    float getInterval() const { return _interval; }
    void setInterval(float interval) { _interval = interval; }
    unsigned int getTimesExecuted() const { return _timesExecuted; }

protected:
    float _elapsed = -1.0f;  // -1 until the first tick
    bool _runForever = false;
    bool _useDelay = false;
    unsigned int _timesExecuted = 0;
    unsigned int _repeat = 0;
    float _delay = 0.0f;
    float _interval = 0.0f;
};

}  // namespace tovik
