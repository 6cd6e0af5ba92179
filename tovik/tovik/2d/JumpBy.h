#pragma once
// Moves a node along a train of equal parabolic hops: by a distance, or to a point.

#include "tovik/2d/ActionInterval.h"
#include "tovik/math/Vec2.h"

namespace tovik {

// Each of the jumps is a parabola of the given height over an equal share of the duration;
// the delta is covered linearly. Movements that something else makes to the node during the
// jump are added to it instead of being undone.
class JumpBy : public ActionInterval {
public:
    // A negative number of jumps leaves the delta, height and jumps at zero.
    static JumpBy* create(float duration, const Vec2& delta, float height, int jumps);

    // Start and previous position = the target's position.
    void startWithTarget(Node* target) override;
    void update(float time) override;

    JumpBy* clone() const override;
    // The same hops with the delta negated.
    JumpBy* reverse() const override;

protected:
    JumpBy() = default;
    bool initWithDuration(float duration, const Vec2& delta, float height, int jumps);

    Vec2 _startPosition;
    Vec2 _delta;
    float _height = 0;
    int _jumps = 0;
    Vec2 _previousPosition;
};

// Jumps to a destination. The destination is kept in the delta field, which every start
// replaces by (field - start position): started a second time, it takes the delta of its
// first run as the destination, and a clone copies whatever the field holds.
class JumpTo : public JumpBy {
public:
    static JumpTo* create(float duration, const Vec2& destination, float height, int jumps);

    void startWithTarget(Node* target) override;

    JumpTo* clone() const override;
    // Null: an absolute move has no way back.
    JumpTo* reverse() const override;

protected:
    JumpTo() = default;
};

}  // namespace tovik
