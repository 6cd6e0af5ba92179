#pragma once
// Actions: reference-counted objects that animate a node over time.
//
// The action manager starts an action on its target node (`startWithTarget`), calls `step`
// with the frame's delta time once per frame, and when `isDone` turns true after a step calls
// `stop` and drops it. Interval actions turn the accumulated time into a progress in [0, 1]
// and hand it to `update`, which writes the node's properties; instant actions do their work
// in one step. Composite actions (sequences, repeats, eases) retain their parts and drive them
// through `startWithTarget`, `update`, `isDone` and `stop`, never through `step`.
//
// Timing rules every action shares:
// - a duration of 0 becomes the float epsilon 2^-23, so that progress is always defined;
// - the first step after every start updates with progress 0 and ignores its delta time;
// - removing an action from the manager never calls its `stop()`: only finishing does.
//
// Ownership: `create` hands an action back autoreleased; the action manager retains it while
// it runs; a composite retains its parts. No action retains its target (the manager retains
// the node instead). Everything here runs on the main thread.

#include <string>

#include "tovik/base/Clonable.h"
#include "tovik/base/Ref.h"

namespace tovik {

class Node;

class Action : public Ref, public Clonable {
public:
    static constexpr int INVALID_TAG = -1;

    // "<Action | Tag = %d" with the tag.
    virtual std::string description() const;

    // A new, unstarted, autoreleased action with the same creation parameters.
    Action* clone() const override = 0;
    // A new autoreleased action that plays backwards; null where the kind has none.
    virtual Action* reverse() const = 0;

    virtual bool isDone() const;
    // Sets both the target and the started node.
    virtual void startWithTarget(Node* target);
    // Clears the target; the started node stays.
    virtual void stop();
    // Called once per frame with the frame's delta time.
    virtual void step(float dt);
    // Applies the progress `time`, 0 at the start and 1 at the end.
    virtual void update(float time);

    Node* getTarget() const { return _target; }
    void setTarget(Node* target) { _target = target; }
    // The node the action was last started on, kept after stop: the action manager finds the
    // action's entry through it.
    Node* getOriginalTarget() const { return _originalTarget; }
    void setOriginalTarget(Node* originalTarget) { _originalTarget = originalTarget; }

    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }

protected:
    Action() = default;

    Node* _originalTarget = nullptr;
    Node* _target = nullptr;
    int _tag = INVALID_TAG;
};

// An action with a duration in seconds: interval and instant actions.
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }

    FiniteTimeAction* clone() const override = 0;
    FiniteTimeAction* reverse() const override = 0;

protected:
    FiniteTimeAction() = default;

    float _duration = 0;
};

}  // namespace tovik
