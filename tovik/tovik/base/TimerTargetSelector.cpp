/*
 * Wraps a Ref target and a member-function selector as a timer: the base class sets up the
 * interval, and each firing hands the elapsed time to that selector.
 */
#include "tovik/base/TimerTargetSelector.h"

#include "tovik/base/Scheduler.h"

namespace tovik {

bool TimerTargetSelector::initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target,
                                           float seconds, unsigned int repeat, float delay) {
    _scheduler = scheduler;
    _target = target;
    _selector = selector;
    setupTimerWithInterval(seconds, repeat, delay);
    return true;
}

void TimerTargetSelector::trigger() {
    // A null target or selector makes a firing do nothing.
    if (_target != nullptr && _selector != nullptr) {
        (_target->*_selector)(_elapsed);
    }
}

void TimerTargetSelector::cancel() { _scheduler->unschedule(_selector, _target); }

}  // namespace tovik
