/*
 * Records the destination angles at create. At start, a local helper reduces each rotation-skew
 * component of the node and picks the signed turn towards its destination. update then moves each
 * component by its turn times progress.
 */
#include "tovik/2d/RotateTo.h"

#include <cmath>
#include <new>

#include "tovik/2d/Node.h"

namespace tovik {

namespace {

// The start angle taken into (-360, 360) and the turn to the destination the short way round.
void calculateAngles(float current, float destination, float& start, float& difference) {
    // Example: current 370 gives start 10, and current -450 gives -90. A current of 0 takes the
    // second branch and stays 0.
    start = current > 0 ? fmodf(current, 360.0f) : fmodf(current, -360.0f);
    difference = destination - start;
    // Example: start 10, destination 350 gives 340, which becomes -20, so the node turns back 20
    // degrees instead of forward 340. A difference of exactly 180 is kept as it is.
    if (difference > 180) {
        difference -= 360;
    }
    if (difference < -180) {
        difference += 360;
    }
}

}  // namespace

RotateTo* RotateTo::create(float duration, float angle) {
    auto* action = new (std::nothrow) RotateTo();
    if (action == nullptr) {
        return nullptr;
    }
    action->initWithDuration(duration);
    action->_dstAngleX = angle;
    action->_dstAngleY = angle;
    action->autorelease();
    return action;
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target == nullptr) {
        return;
    }
    calculateAngles(target->getRotationSkewX(), _dstAngleX, _startAngleX, _diffAngleX);
    calculateAngles(target->getRotationSkewY(), _dstAngleY, _startAngleY, _diffAngleY);
}

void RotateTo::update(float time) {
    if (_target == nullptr) {
        return;
    }
    if (_startAngleX == _startAngleY && _diffAngleX == _diffAngleY) {
        _target->setRotation(_startAngleX + _diffAngleX * time);
    } else {
        _target->setRotationSkewX(_startAngleX + _diffAngleX * time);
        _target->setRotationSkewY(_startAngleY + _diffAngleY * time);
    }
}

RotateTo* RotateTo::clone() const {
    // create sets both components to one angle, so the Y destination is copied afterwards to keep
    // a clone whose components differ.
    auto* action = RotateTo::create(_duration, _dstAngleX);
    if (action != nullptr) {
        action->_dstAngleY = _dstAngleY;
    }
    return action;
}

RotateTo* RotateTo::reverse() const { return nullptr; }

}  // namespace tovik
