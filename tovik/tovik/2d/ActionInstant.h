#pragma once
// Actions that do their work in a single step, and the callback action.

#include <functional>

#include "tovik/2d/Action.h"

namespace tovik {

// Duration 0; a step updates with 1, after which the action is done.
class ActionInstant : public FiniteTimeAction {
public:
    bool isDone() const override;
    void step(float dt) override;

    ActionInstant* clone() const override = 0;
    ActionInstant* reverse() const override = 0;

protected:
    ActionInstant() = default;
};

// A member function of a `Ref` taking nothing, as a callback's selector.
using SEL_CallFunc = void (Ref::*)();
#define callfunc_selector(_SELECTOR) static_cast<tovik::SEL_CallFunc>(&_SELECTOR)

// Calls a function when run: at the moment a sequence reaches it, or on its first step.
class CallFunc : public ActionInstant {
public:
    // Holds a copy of the function; an empty one makes an action that does nothing.
    static CallFunc* create(const std::function<void()>& function);
    // Calls the member function on the selector target, which the action retains.
    static CallFunc* create(Ref* selectorTarget, SEL_CallFunc selector);

    // Retains the new selector target and releases the previous one.
    bool initWithTarget(Ref* selectorTarget);

    // The member function when one is set, else the function object when it is not empty.
    virtual void execute();
    // Calls execute whatever the progress.
    void update(float time) override;

    CallFunc* clone() const override;
    // The same call: a callback has no direction.
    CallFunc* reverse() const override;

    Ref* getTargetCallback() const { return _selectorTarget; }

protected:
    CallFunc() = default;
    ~CallFunc() override;

    Ref* _selectorTarget = nullptr;
    SEL_CallFunc _callFunc = nullptr;
    std::function<void()> _function;
};

}  // namespace tovik
