/*
 * Instant actions finish in a single step that updates with progress 1. CallFunc turns that update
 * into a call, either of a member function on a retained Ref or of a stored function object.
 */
#include "tovik/2d/ActionInstant.h"

#include <new>

namespace tovik {

bool ActionInstant::isDone() const { return true; }

// The delta time is ignored. isDone is already true, so the manager stops the action after this
// one step.
void ActionInstant::step(float /*dt*/) { update(1); }

CallFunc* CallFunc::create(const std::function<void()>& function) {
    auto* action = new (std::nothrow) CallFunc();
    if (action == nullptr) {
        return nullptr;
    }
    action->_function = function;
    action->autorelease();
    return action;
}

CallFunc* CallFunc::create(Ref* selectorTarget, SEL_CallFunc selector) {
    auto* action = new (std::nothrow) CallFunc();
    if (action == nullptr) {
        return nullptr;
    }
    // The selector target is retained here and released in the destructor.
    action->initWithTarget(selectorTarget);
    action->_callFunc = selector;
    action->autorelease();
    return action;
}

CallFunc::~CallFunc() {
    if (_selectorTarget != nullptr) {
        _selectorTarget->release();
    }
}

bool CallFunc::initWithTarget(Ref* selectorTarget) {
    if (selectorTarget != nullptr) {
        selectorTarget->retain();
    }
    if (_selectorTarget != nullptr) {
        _selectorTarget->release();
    }
    _selectorTarget = selectorTarget;
    return true;
}

void CallFunc::execute() {
    if (_callFunc != nullptr) {
        // A selector without a target has nothing to be called on.
        if (_selectorTarget != nullptr) {
            (_selectorTarget->*_callFunc)();
        }
    } else if (_function) {
        _function();
    }
}

void CallFunc::update(float /*time*/) { execute(); }

// A callback made with a selector target is cloned with the same target and selector; otherwise
// the copy is built from the function object.
CallFunc* CallFunc::clone() const {
    if (_selectorTarget != nullptr) {
        return CallFunc::create(_selectorTarget, _callFunc);
    }
    return CallFunc::create(_function);
}

CallFunc* CallFunc::reverse() const { return clone(); }

}  // namespace tovik
