#pragma once
// A timer that calls a member function of a `Ref` target with the elapsed time.

#include "tovik/base/Timer.h"

namespace tovik {

class Ref;
using SEL_SCHEDULE = void (Ref::*)(float);

// Turns a member function of a `Ref` subclass into the scheduler's selector type.
#define schedule_selector(_SELECTOR) static_cast<tovik::SEL_SCHEDULE>(&_SELECTOR)

class TimerTargetSelector : public Timer {
public:
    TimerTargetSelector() = default;

    bool initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target, float seconds,
                          unsigned int repeat, float delay);

    SEL_SCHEDULE getSelector() const { return _selector; }
    Ref* getTarget() const { return _target; }

    void trigger() override;
    void cancel() override;

private:
    Ref* _target = nullptr;  // not retained: targets unschedule themselves before they die
    SEL_SCHEDULE _selector = nullptr;
};

}  // namespace tovik
