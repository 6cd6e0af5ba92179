#pragma once
// Actions that run over a duration, and the plain delay.

#include "tovik/2d/Action.h"

namespace tovik {

// Accumulates the frame times into a progress: elapsed / duration, clamped to [0, 1].
class ActionInterval : public FiniteTimeAction {
public:
    // A duration of 0 becomes the float epsilon, so that the progress is always defined.
    bool initWithDuration(float duration);

    float getElapsed() const { return _elapsed; }

    bool isDone() const override;
    // Resets the timing: elapsed 0, and the next step is a first tick again.
    void startWithTarget(Node* target) override;
    // The first step after a start updates with 0 and ignores its delta time; later steps add
    // their delta time to the elapsed time and update with the clamped progress.
    void step(float dt) override;

    ActionInterval* clone() const override = 0;
    ActionInterval* reverse() const override = 0;

protected:
    ActionInterval() = default;

    float _elapsed = 0;
    bool _firstTick = true;
};

// Waits for its duration and does nothing else.
class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);

    void update(float time) override;
    DelayTime* clone() const override;
    DelayTime* reverse() const override;

protected:
    DelayTime() = default;
};

}  // namespace tovik
