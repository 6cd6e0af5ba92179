#pragma once
// Eases: wrappers that pass an eased progress to an inner interval action.

#include "tovik/2d/ActionInterval.h"

namespace tovik {

// Runs its inner action over the same duration and target; subclasses reshape the progress.
// An eased progress can leave [0, 1], and the inner action receives it as it is.
class ActionEase : public ActionInterval {
public:
    // Takes the inner action's duration and retains it; false for a null inner action.
    bool initWithAction(ActionInterval* inner);

    virtual ActionInterval* getInnerAction() const { return _inner; }

    // Starts itself, then the inner action on the same target.
    void startWithTarget(Node* target) override;
    // Stops the inner action first, then itself.
    void stop() override;
    // Hands the progress on unchanged.
    void update(float time) override;

    ActionEase* clone() const override = 0;
    ActionEase* reverse() const override = 0;

protected:
    ActionEase() = default;
    ~ActionEase() override;

    ActionInterval* _inner = nullptr;
};

// An ease with a period: the length of one oscillation, as a share of the duration.
class EaseElastic : public ActionEase {
public:
    bool initWithAction(ActionInterval* inner, float period);

    float getPeriod() const { return _period; }

protected:
    EaseElastic() = default;

    float _period = 0.3f;
};

class EaseElasticIn : public EaseElastic {
public:
    // Null for a null inner action.
    static EaseElasticIn* create(ActionInterval* inner, float period);

    void update(float time) override;
    EaseElasticIn* clone() const override;
    // An elastic out over the inner action's reverse; null when the inner action has none.
    EaseElastic* reverse() const override;

protected:
    EaseElasticIn() = default;
};

class EaseElasticOut : public EaseElastic {
public:
    // Null for a null inner action.
    static EaseElasticOut* create(ActionInterval* inner, float period);
    // The period 0.3.
    static EaseElasticOut* create(ActionInterval* inner);

    void update(float time) override;
    EaseElasticOut* clone() const override;
    // An elastic in over the inner action's reverse; null when the inner action has none.
    EaseElastic* reverse() const override;

protected:
    EaseElasticOut() = default;
};

}  // namespace tovik
