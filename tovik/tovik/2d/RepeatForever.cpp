/*
 * Wraps one interval action, holding a reference to it until destroyed, and drives it through step
 * rather than update. startWithTarget must run before the first step, because step restarts the
 * inner action on the target recorded then.
 */
#include "tovik/2d/RepeatForever.h"

#include <cmath>
#include <new>

namespace tovik {

RepeatForever* RepeatForever::create(ActionInterval* inner) {
    auto* action = new (std::nothrow) RepeatForever();
    if (action != nullptr && action->initWithAction(inner)) {
        action->autorelease();
        return action;
    }
    delete action;
    return nullptr;
}

bool RepeatForever::initWithAction(ActionInterval* inner) {
    if (inner == nullptr) {
        return false;
    }
    // Retained before the old action is released, so that initialising again with the same action
    // never drops its last reference in the middle of the swap.
    inner->retain();
    if (_innerAction != nullptr) {
        _innerAction->release();
    }
    _innerAction = inner;
    return true;
}

RepeatForever::~RepeatForever() {
    if (_innerAction != nullptr) {
        _innerAction->release();
    }
}

bool RepeatForever::isDone() const { return false; }

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _innerAction->startWithTarget(target);
}

void RepeatForever::step(float dt) {
    _innerAction->step(dt);
    if (_innerAction->isDone()) {
        // Example with duration 2: elapsed 2.5 carries 0.5; elapsed 7 gives 5, which is more than
        // a cycle, so fmodf leaves 1.
        float overshoot = _innerAction->getElapsed() - _innerAction->getDuration();
        if (overshoot > _innerAction->getDuration()) {
            overshoot = fmodf(overshoot, _innerAction->getDuration());
        }
        _innerAction->startWithTarget(_target);
        // The restart's first tick (progress 0), then the carried time.
        _innerAction->step(0);
        _innerAction->step(overshoot);
    }
}

// A null inner clone makes create return null.
RepeatForever* RepeatForever::clone() const { return RepeatForever::create(_innerAction->clone()); }

RepeatForever* RepeatForever::reverse() const { return RepeatForever::create(_innerAction->reverse()); }

}  // namespace tovik
