/*
 * Implements the jump curve as an action stepped by hand. create derives the curve's second root
 * time and apex height from a and b; startWithTarget sets the starting x and the origin by type.
 * step advances time, x and y, and stepY writes the height to the target.
 */
#include "scene/Objects/Parabol.h"

#include <limits>

#include "tovik/2d/Node.h"

Parabol* Parabol::create(float a, float b, float c, float speed, Type type) {
    auto* curve = new Parabol();
    curve->_a = a;
    curve->_b = b;
    curve->_c = c;
    curve->_speed = speed;
    curve->_type = type;
    // A curve without acceleration (a = 0) never turns: no apex, never falling down.
    if (a != 0) {
        // The roots of a t² + b t are 0 and -b/a, and the apex height is -b²/(4a); for a = -1, b =
        // 10 the root is 10 and the apex 25.
        curve->_rootTime = -b / a;
        curve->_apexHeight = curve->_rootTime * b * 0.25f;
    } else {
        curve->_rootTime = std::numeric_limits<float>::infinity();
        curve->_apexHeight = 0;
    }
    curve->autorelease();
    return curve;
}

void Parabol::startWithTarget(tovik::Node* target) {
    tovik::Action::startWithTarget(target);
    const tovik::Vec2 position = target != nullptr ? target->getPosition() : tovik::Vec2(0, 0);
    switch (_type) {
        case FromEnd:
            _x = _rootTime;
            _origin = position - tovik::Vec2(_rootTime, 0);
            break;
        case FromApexBackward:
        case FromApex:
            _x = _rootTime / 2;
            _origin = position - tovik::Vec2(_rootTime / 2, _apexHeight);
            break;
        default:
            _x = 0;
            _origin = position;
            break;
    }
}

void Parabol::step(float dt) {
    _t += dt;
    if (_type == FromEnd || _type == FromApexBackward) {
        _x -= _speed * dt;
    } else {
        _x += _speed * dt;
    }
    _y = _c + _t * _a * _t + _t * _b;
}

void Parabol::stepY() {
    if (_target != nullptr) _target->setPositionY(_origin.y + _y);
}
