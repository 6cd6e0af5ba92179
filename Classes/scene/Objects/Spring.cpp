/*
 * Builds the spring from a bottom plate, a coil and a top plate, all anchored at their bottom
 * middle, and keeps the top plate resting on the coil as the coil's vertical scale changes.
 * scaleDown spends the press budget for the current column and pins the spring flat once that
 * budget is used up. scaleUp grows the coil back after a landing. resetScale0 empties both the
 * coil and the budget, ready for the next column.
 */
#include "scene/Objects/Spring.h"

#include "tovik/2d/FadeTo.h"

Spring* Spring::create() {
    auto* spring = new Spring();
    if (!spring->init()) {
        delete spring;
        return nullptr;
    }
    spring->autorelease();
    return spring;
}

bool Spring::init() {
    if (!tovik::Sprite::init()) return false;
    _bottom = tovik::Sprite::createWithSpriteFrameName("spring_bottom.png");
    _coil = tovik::Sprite::createWithSpriteFrameName("spring_body.png");
    _top = tovik::Sprite::createWithSpriteFrameName("spring_top.png");
    // If any frame is missing, init fails, so create deletes the spring and returns nullptr.
    if (_bottom == nullptr || _coil == nullptr || _top == nullptr) return false;
    for (tovik::Sprite* part : {_coil, _top, _bottom}) {
        part->setAnchorPoint(tovik::Vec2(0.5f, 0));
        addChild(part, 9);
    }
    const tovik::Size bottom = _bottom->getContentSize();
    _bottom->setPosition(bottom.width / 2, 0);
    // The coil starts 1.6 points inside the bottom plate, so the two overlap.
    _coil->setPosition(_bottom->getPositionX(), static_cast<float>(bottom.height - 1.6));
    placeTop();
    const tovik::Size top = _top->getContentSize();
    setContentSize(tovik::Size(top.width, top.height + _coil->getContentSize().height + bottom.height));
    return true;
}

void Spring::placeTop() {
    _top->setPosition(_bottom->getPositionX(),
                      _coil->getPositionY() + _coil->getContentSize().height * _coil->getScaleY());
}

float Spring::getMaxY() const { return _top->getPositionY() + _top->getContentSize().height / 2; }

float Spring::getScaleBody() const { return _coil->getScaleY(); }

bool Spring::isCanScaleDown() {
    if (static_cast<double>(_pressTime) <= kMaxPressTime) return true;
    // Once more than 0.6 s has been pressed, the coil is flattened and the top plate is set 0.5
    // below the bottom plate's upper edge, whatever dt was.
    _coil->setScaleY(0);
    _top->setPositionY(_bottom->getContentSize().height - 0.5f);
    return false;
}

void Spring::scaleDown(float dt) {
    _pressTime += dt;
    if (!isCanScaleDown()) return;
    _coil->setScaleY(_coil->getScaleY() - dt / 0.6f);
    // The top plate follows the coil down until it would sink into the bottom plate.
    if (static_cast<double>(_top->getPositionY()) > _bottom->getContentSize().height - 0.3) placeTop();
}

void Spring::scaleUp(float dt) {
    if (_coil->getScaleY() >= 1) return;
    _coil->setScaleY(_coil->getScaleY() + dt / 0.3f);
    placeTop();
}

// Also zeroes the press time, which gives the next column a fresh 0.6 s budget.
void Spring::resetScale0() {
    _coil->setScaleY(0);
    _top->setPositionY(0);
    _pressTime = 0;
}

void Spring::fadeOut() {
    // Cascading makes the plates and the coil fade together with the spring itself.
    setCascadeOpacityEnabled(true);
    runAction(tovik::FadeOut::create(0.07f));
}
