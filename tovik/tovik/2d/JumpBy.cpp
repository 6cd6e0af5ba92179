/*
 * Builds the jump actions and computes each frame's position. startWithTarget records where the
 * node begins, and update places it on the current hop's parabola plus the linear share of the
 * delta. JumpTo turns its destination into a delta at each start.
 */
#include "tovik/2d/JumpBy.h"

#include <cmath>
#include <new>

#include "tovik/2d/Node.h"

namespace tovik {

JumpBy* JumpBy::create(float duration, const Vec2& delta, float height, int jumps) {
    auto* action = new (std::nothrow) JumpBy();
    if (action == nullptr) {
        return nullptr;
    }
    action->initWithDuration(duration, delta, height, jumps);
    action->autorelease();
    return action;
}

bool JumpBy::initWithDuration(float duration, const Vec2& delta, float height, int jumps) {
    ActionInterval::initWithDuration(duration);
    // A negative count skips these assignments, so the fields keep their defaults, and the init
    // still reports success.
    if (jumps >= 0) {
        _delta = delta;
        _height = height;
        _jumps = jumps;
    }
    return true;
}

void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target == nullptr) {
        return;
    }
    _startPosition = target->getPosition();
    _previousPosition = _startPosition;
}

void JumpBy::update(float time) {
    if (_target == nullptr) {
        return;
    }
    // The progress within the current hop. With 2 jumps, time 0.25 gives 0.5 and time 0.5 gives 0,
    // the start of the second hop.
    float frac = fmodf(time * _jumps, 1.0f);
    // The term 4·f·(1−f) is 0 at each hop's ends and 1 at its middle. With 2 jumps at time 0.25,
    // the node stands the full height above the straight line from start to end.
    float y = _height * 4 * frac * (1 - frac) + _delta.y * time;
    float x = _delta.x * time;
    // Keep whatever moved the node since the last update.
    _startPosition = _startPosition + (_target->getPosition() - _previousPosition);
    Vec2 newPosition = _startPosition + Vec2(x, y);
    _target->setPosition(newPosition);
    // Stored so the next update can tell how far something else moved the node in between.
    _previousPosition = newPosition;
}

JumpBy* JumpBy::clone() const { return JumpBy::create(_duration, _delta, _height, _jumps); }

JumpBy* JumpBy::reverse() const { return JumpBy::create(_duration, -_delta, _height, _jumps); }

JumpTo* JumpTo::create(float duration, const Vec2& destination, float height, int jumps) {
    auto* action = new (std::nothrow) JumpTo();
    if (action == nullptr) {
        return nullptr;
    }
    action->initWithDuration(duration, destination, height, jumps);
    action->autorelease();
    return action;
}

void JumpTo::startWithTarget(Node* target) {
    JumpBy::startWithTarget(target);
    if (target == nullptr) {
        return;
    }
    // Turns the destination held in the field into the distance from the start position, which
    // update then covers.
    _delta = _delta - _startPosition;
}

JumpTo* JumpTo::clone() const { return JumpTo::create(_duration, _delta, _height, _jumps); }

JumpTo* JumpTo::reverse() const { return nullptr; }

}  // namespace tovik
