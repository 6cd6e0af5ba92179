#pragma once
// Repeats an interval action until it is removed.

#include "tovik/2d/ActionInterval.h"

namespace tovik {

// Steps its inner action and restarts it at the end of each cycle, carrying the time that
// overshot the end into the next cycle. Never done; its duration stays 0. Inside a sequence it
// does nothing, since a sequence drives its parts through update, which this action leaves
// empty.
class RepeatForever : public ActionInterval {
public:
    // Null for a null inner action.
    static RepeatForever* create(ActionInterval* inner);

    bool initWithAction(ActionInterval* inner);

    ActionInterval* getInnerAction() const { return _innerAction; }

    bool isDone() const override;
    // Starts itself, then the inner action.
    void startWithTarget(Node* target) override;
    void step(float dt) override;

    RepeatForever* clone() const override;
    // Null when the inner action has no reverse.
    RepeatForever* reverse() const override;

protected:
    RepeatForever() = default;
    ~RepeatForever() override;

    ActionInterval* _innerAction = nullptr;
};

}  // namespace tovik
