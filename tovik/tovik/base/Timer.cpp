#include "tovik/base/Timer.h"

namespace tovik {

void Timer::setupTimerWithInterval(float seconds, unsigned int repeat, float delay) {
    setup(seconds, repeat, delay);
}

void Timer::update(float dt) {
    // trigger() reads the elapsed time before the clock restarts its count.
    if (tick(dt)) {
        trigger();
        fired();
    }
    if (isExhausted()) {
        cancel();
    }
}

}  // namespace tovik
