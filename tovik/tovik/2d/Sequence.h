#pragma once
// Runs actions one after the other, and the filler that pads a one-action sequence.

#include <cstdarg>

#include "tovik/2d/ActionInterval.h"

namespace tovik {

// A duration-0 action that does nothing; it pads a sequence made of one action.
class ExtraAction : public FiniteTimeAction {
public:
    static ExtraAction* create();

    ExtraAction* clone() const override;
    ExtraAction* reverse() const override;

protected:
    ExtraAction() = default;
};

// Two actions run in turn; longer chains nest from the left: a, b, c become ((a, b), c).
//
// The sequence maps its own progress onto its parts at the split, the first part's share of
// the total duration. When the progress crosses the split the first part is finished with
// update(1) and stopped before the second starts, even when a large step skipped it entirely,
// so every callback in a chain runs exactly once and in order. A progress that goes back
// below the split (an elastic ease wraps the sequence) resets the second part with update(0)
// and restarts the first.
class Sequence : public ActionInterval {
public:
    // The parts must not be null. The duration is the sum of theirs.
    static Sequence* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);
    // A null-terminated list; null when the first action is null. One action alone is paired
    // with an ExtraAction.
    static Sequence* create(FiniteTimeAction* first, ...) __attribute__((sentinel));
    static Sequence* createWithVariableList(FiniteTimeAction* first, va_list args);

    bool initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);

    // Computes the split and forgets which part ran.
    void startWithTarget(Node* target) override;
    // Stops the part that ran last, if any.
    void stop() override;
    void update(float time) override;

    Sequence* clone() const override;
    // The reverse of the second part, then the reverse of the first; null when either part has
    // no reverse.
    Sequence* reverse() const override;

protected:
    Sequence() = default;
    ~Sequence() override;

    FiniteTimeAction* _actions[2] = {nullptr, nullptr};
    float _split = 0;
    // The part that ran last: -1 before any, else 0 or 1.
    int _last = -1;
};

}  // namespace tovik
