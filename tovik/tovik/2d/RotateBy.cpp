/*
 * Each create records a turn, and startWithTarget reads the node's current angles as the start.
 * update then sets start plus turn times progress, so progress 1 lands on start plus turn. _is3D
 * chooses between the Vec3 fields and the pair of X/Y floats, and only the chosen set is ever
 * read.
 */
#include "tovik/2d/RotateBy.h"

#include <new>

#include "tovik/2d/Node.h"

namespace tovik {

// One angle for both components, so update takes its single-setRotation branch whenever the node
// starts unskewed.
RotateBy* RotateBy::create(float duration, float angle) { return create(duration, angle, angle); }

RotateBy* RotateBy::create(float duration, float angleX, float angleY) {
    auto* action = new (std::nothrow) RotateBy();
    if (action == nullptr) {
        return nullptr;
    }
    action->initWithDuration(duration);
    action->_angleX = angleX;
    action->_angleY = angleY;
    action->autorelease();
    return action;
}

RotateBy* RotateBy::create(float duration, const Vec3& angle3D) {
    auto* action = new (std::nothrow) RotateBy();
    if (action == nullptr) {
        return nullptr;
    }
    action->initWithDuration(duration);
    action->_angle3D = angle3D;
    action->_is3D = true;
    action->autorelease();
    return action;
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // With no target, the start angles keep their earlier values and update does nothing.
    if (target == nullptr) {
        return;
    }
    if (_is3D) {
        _startAngle3D = target->getRotation3D();
    } else {
        _startAngleX = target->getRotationSkewX();
        _startAngleY = target->getRotationSkewY();
    }
}

void RotateBy::update(float time) {
    if (_target == nullptr) {
        return;
    }
    if (_is3D) {
        _target->setRotation3D(Vec3(_startAngle3D.x + _angle3D.x * time, _startAngle3D.y + _angle3D.y * time,
                                    _startAngle3D.z + _angle3D.z * time));
    } else if (_startAngleX == _startAngleY && _angleX == _angleY) {
        // Example: start 30/30 and turn 90/90 give setRotation(30 + 90·t), which is 75 at t = 0.5.
        // A start of 30/40 would instead set each component on its own.
        _target->setRotation(_startAngleX + _angleX * time);
    } else {
        _target->setRotationSkewX(_startAngleX + _angleX * time);
        _target->setRotationSkewY(_startAngleY + _angleY * time);
    }
}

RotateBy* RotateBy::clone() const {
    if (_is3D) {
        // Choosing the Vec3 overload is what carries the 3D flag into the copy.
        return RotateBy::create(_duration, _angle3D);
    }
    return RotateBy::create(_duration, _angleX, _angleY);
}

RotateBy* RotateBy::reverse() const {
    if (_is3D) {
        return RotateBy::create(_duration, Vec3(-_angle3D.x, -_angle3D.y, -_angle3D.z));
    }
    return RotateBy::create(_duration, -_angleX, -_angleY);
}

}  // namespace tovik
