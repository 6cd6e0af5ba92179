/*
 * Turns per-frame delta times into a clamped progress for interval actions; DelayTime is the
 * interval whose update does nothing.
 */
#include "tovik/2d/ActionInterval.h"

#include <cfloat>
#include <new>

namespace tovik {

bool ActionInterval::initWithDuration(float duration) {
    _duration = duration == 0 ? FLT_EPSILON : duration;
    _elapsed = 0;
    _firstTick = true;
    return true;
}

// With a zero duration stored as epsilon, the first tick leaves elapsed at 0, below epsilon, so
// such an action finishes on its second step.
bool ActionInterval::isDone() const { return _elapsed >= _duration; }

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    _elapsed = 0;
    _firstTick = true;
}

void ActionInterval::step(float dt) {
    if (_firstTick) {
        _firstTick = false;
        _elapsed = 0;
    } else {
        _elapsed += dt;
    }
    // A duration set below epsilon through setDuration is divided as epsilon. Example: duration 2
    // and elapsed 0.5 give 0.25; elapsed 2.1 gives 1.05, clamped to 1.
    float progress = _elapsed / (_duration > FLT_EPSILON ? _duration : FLT_EPSILON);
    // Written as negations so that a NaN from a broken delta time ends the action.
    if (!(progress < 1)) {
        progress = 1;
    } else if (!(progress > 0)) {
        progress = 0;
    }
    update(progress);
}

DelayTime* DelayTime::create(float duration) {
    auto* action = new (std::nothrow) DelayTime();
    if (action != nullptr && action->initWithDuration(duration)) {
        action->autorelease();
        return action;
    }
    delete action;
    return nullptr;
}

void DelayTime::update(float /*time*/) {}

DelayTime* DelayTime::clone() const { return DelayTime::create(_duration); }

// A delay played backwards is the same delay.
DelayTime* DelayTime::reverse() const { return DelayTime::create(_duration); }

}  // namespace tovik
