/*
 * Every create funnels into the protected four-factor form. startWithTarget takes the node's
 * current X, Y and Z scales and the deltas to the end factors. update applies start plus delta
 * times progress on each axis, reaching the end factors at progress 1.
 */
#include "tovik/2d/ScaleTo.h"

#include <new>

#include "tovik/2d/Node.h"

namespace tovik {

ScaleTo* ScaleTo::create(float duration, float scale) { return create(duration, scale, scale, scale); }

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) { return create(duration, scaleX, scaleY, 1); }

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY, float scaleZ) {
    auto* action = new (std::nothrow) ScaleTo();
    if (action == nullptr) {
        return nullptr;
    }
    action->initWithDuration(duration);
    action->_endScaleX = scaleX;
    action->_endScaleY = scaleY;
    action->_endScaleZ = scaleZ;
    action->autorelease();
    return action;
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // With no target, the earlier starts and deltas stay, and update does nothing.
    if (target == nullptr) {
        return;
    }
    _startScaleX = target->getScaleX();
    _startScaleY = target->getScaleY();
    _startScaleZ = target->getScaleZ();
    // Example: start 2, end 0.5 gives delta -1.5, so progress 0.5 sets 1.25.
    _deltaX = _endScaleX - _startScaleX;
    _deltaY = _endScaleY - _startScaleY;
    _deltaZ = _endScaleZ - _startScaleZ;
}

void ScaleTo::update(float time) {
    if (_target == nullptr) {
        return;
    }
    _target->setScaleX(_startScaleX + _deltaX * time);
    _target->setScaleY(_startScaleY + _deltaY * time);
    _target->setScaleZ(_startScaleZ + _deltaZ * time);
}

// All three end factors go through the protected overload, so the copy keeps Z rather than
// resetting it to 1.
ScaleTo* ScaleTo::clone() const { return create(_duration, _endScaleX, _endScaleY, _endScaleZ); }

ScaleTo* ScaleTo::reverse() const { return nullptr; }

}  // namespace tovik
