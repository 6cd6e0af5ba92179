#include "tovik/base/Timer.h"

namespace tovik {

void Timer::setupTimerWithInterval(float seconds, unsigned int repeat, float delay) {
    _elapsed = -1.0f;
    _interval = seconds;
    _delay = delay;
    _useDelay = delay > 0.0f;
    _repeat = repeat;
    _runForever = repeat == TK_REPEAT_FOREVER;
    _timesExecuted = 0;
}

void Timer::update(float dt) {
    if (_elapsed == -1.0f) {
        _elapsed = 0.0f;
        _timesExecuted = 0;
        return;
    }

    _elapsed += dt;
    if (_runForever && !_useDelay) {
        if (_elapsed >= _interval) {
            trigger();
            _elapsed = 0.0f;
        }
        return;
    }

    if (_useDelay) {
        if (_elapsed >= _delay) {
            trigger();
            _elapsed -= _delay;
            ++_timesExecuted;
            _useDelay = false;
        }
    } else if (_elapsed >= _interval) {
        trigger();
        _elapsed = 0.0f;
        ++_timesExecuted;
    }

    if (!_runForever && _timesExecuted > _repeat) {
        cancel();
    }
}

}  // namespace tovik
