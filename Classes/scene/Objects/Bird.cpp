/*
 * Drives one decorative bird through three states. A perched bird counts down its perch time and
 * fidgets at random. A FlyingTo bird heads for a point above a column at a fixed speed and perches
 * on reaching it; a FlyingAway bird heads off screen. update steps the wing animation only while
 * flying. moveLeft keeps the bird and its target in step with the scrolling world, and a waiting
 * bird takes off on its next moveLeft.
 */
#include "scene/Objects/Bird.h"

#include <cmath>

#include "scene/utils/GameRandom.h"
#include "scene/utils/UtilsGame.h"
#include "settings/ScreenSetting.h"
#include "sfx/GameSound.h"
#include "tovik/2d/ActionInstant.h"
#include "tovik/2d/ActionInterval.h"
#include "tovik/2d/Animate.h"
#include "tovik/2d/JumpBy.h"
#include "tovik/2d/RepeatForever.h"
#include "tovik/2d/RotateTo.h"
#include "tovik/2d/Sequence.h"

namespace {

float unitRandom() { return static_cast<float>(GameRandom::next() / 2147483648.0); }

constexpr const char* kCallHigh = "ios/sfx/bird1.mp3";
constexpr const char* kCallLow = "ios/sfx/bird5.mp3";

}  // namespace

Bird* Bird::create() {
    auto* bird = new Bird();
    if (!bird->init()) {
        delete bird;
        return nullptr;
    }
    bird->autorelease();
    return bird;
}

Bird::~Bird() {
    if (_flap != nullptr) _flap->release();
}

bool Bird::init() {
    if (!initWithSpriteFrameName("b0.png")) return false;
    _width = getContentSize().width;
    _height = getContentSize().height;
    // Each bird flaps at a slightly different rate, 0.011 to 0.013 seconds per frame, so birds do
    // not beat in unison.
    const float delay = 0.011f + unitRandom() / 500;
    // Wings play forward through the frames and back again, repeated; the action is started on the
    // bird but only ever stepped in update.
    _flap = tovik::RepeatForever::create(
        tovik::Sequence::createWithTwoActions(tovik::Animate::create(UtilsGame::createAnimation(1, 8, "b", delay)),
                                              tovik::Animate::create(UtilsGame::createAnimation(7, 1, "b", delay))));
    _flap->retain();
    _flap->startWithTarget(this);
    _perchTime = UtilsGame::makeRand(2, 5);
    _fidgetTime = 1 + unitRandom();
    _waiting = false;
    _flyingLeft = false;
    return true;
}

void Bird::aimAt(const tovik::Vec2& point) {
    // Example: a delta of (30, 40) has length 50 and gives a velocity of (3.6, 4.8).
    const tovik::Vec2 delta = point - getPosition();
    const float length = std::sqrt(delta.x * delta.x + delta.y * delta.y);
    // A bird already at its aim has nowhere to go.
    _velocity = length > 0 ? tovik::Vec2(delta.x / length * kFlightSpeed, delta.y / length * kFlightSpeed)
                           : tovik::Vec2(0, 0);
}

void Bird::landed(float x, float y) {
    _state = Perched;
    _target = tovik::Vec2(x, y);
    setPosition(x, y);
    setSpriteFrame("b0.png");
    // A perched bird stays 2 to 4 seconds; the landing draw is compared with 50 by isLanded.
    _perchTime = 2 + 2 * unitRandom();
    _randomLand = static_cast<int>(UtilsGame::makeRand(1, 100));
}

void Bird::flyTo(float x, float y) {
    _state = FlyingTo;
    if (_perchTime < 0) _perchTime = 0;
    _columnX = x;
    // The landing point is 10 to 35 points right of the column's x and half the bird's height
    // above y.
    _target = tovik::Vec2(x + UtilsGame::makeRand(10, 35), y + _height / 2);
    aimAt(_target);
    setFlippedX(_target.x < getPositionX());
    // Draws 1 and 0 pick the two calls and 2 stays silent, so one arrival in three makes no sound.
    const int k = GameRandom::next() % 3;
    if (k == 1) {
        GameSound::getInstance()->playEffect(kCallHigh, false);
    } else if (k == 0) {
        GameSound::getInstance()->playEffect(kCallLow, false);
    }
}

void Bird::flyUp() {
    const tovik::Size visible = ScreenSetting::visibleSize();
    _state = FlyingAway;
    _waiting = false;
    _perchTime = 2 + 2 * unitRandom();
    // Left or right is an even draw; the aim is 1.5 screen widths off that side and near the top,
    // so the bird leaves the view either way.
    _flyingLeft = GameRandom::next() % 2 != 0;
    setFlippedX(_flyingLeft);
    const float x = _flyingLeft ? -1.5f * visible.width : 1.5f * visible.width;
    aimAt(tovik::Vec2(x, UtilsGame::makeRand(visible.height - 200, visible.height + 20)));
    const int k = GameRandom::next() % 3;
    if (k == 0) {
        GameSound::getInstance()->playEffect(kCallHigh, false);
    } else if (k == 1) {
        GameSound::getInstance()->playEffect(kCallLow, false);
    }
}

void Bird::moveLeft(float dx) {
    // A waiting bird takes off instead of moving this frame.
    if (_waiting) {
        flyUp();
        return;
    }
    // Birds flying away to the left drift with the world at three quarters of the scroll; those
    // going right are not shifted.
    if (_state == FlyingAway) {
        if (_flyingLeft) setPositionX(getPositionX() - 0.75f * dx);
        return;
    }
    // Target and column follow the full scroll and the velocity is re-aimed at the moved target; a
    // perched bird moves with its column, a flying one at three quarters of the scroll.
    _target.x -= dx;
    _columnX -= dx;
    aimAt(_target);
    setPositionX(getPositionX() - (_state == Perched ? dx : 0.75f * dx));
}

void Bird::update(float dt) {
    const tovik::Size visible = ScreenSetting::visibleSize();
    // Below y = 200 a downward velocity is turned upward, so birds do not sink to the ground.
    if (getPositionY() < 200 && _velocity.y < 0) _velocity.y = -_velocity.y;

    if (_state == FlyingAway) {
        _flap->step(dt);
        setPosition(getPosition() + _velocity);
        return;
    }
    if (_state == FlyingTo) {
        _flap->step(dt);
        const tovik::Rect body(getPositionX() - _width / 2, getPositionY() - _height / 2, _width, _height);
        // Arrival means the target lies inside the bird's rectangle around its position; a 6-point
        // step could pass the exact point.
        if (body.containsPoint(_target)) {
            landed(_target.x, _target.y);
            // Only a bird that is on screen and not already waiting schedules its own takeoff, 2
            // to 5 seconds later.
            if (getPositionX() < visible.width && !_waiting) {
                runAction(tovik::Sequence::createWithTwoActions(
                    tovik::DelayTime::create(UtilsGame::makeRand(2, 5)),
                    tovik::CallFunc::create([this]() { flyUp(); })));
            }
        } else {
            setPositionY(getPositionY() + _velocity.y);
            setPositionX(getPositionX() + _velocity.x);
        }
        return;
    }

    // The perch countdown runs only once the bird is more than 20 points inside the right edge, so
    // birds perched ahead stay until they come into view.
    if (getPositionX() < visible.width - 20) {
        if (_perchTime > 0) _perchTime -= dt;
        if (_perchTime < 0 && !_waiting) flyUp();
    }
    _fidgetTime -= dt;
    // Every 1 to 2 seconds the bird picks one of four fidgets; stopAllActions first ends any tilt
    // or hop still running.
    if (_fidgetTime >= 0) return;
    _fidgetTime = 1 + unitRandom();
    stopAllActions();
    const float x = getPositionX();
    const float y = getPositionY();
    switch (GameRandom::next() % 4) {
        case 0:
            setFlippedX(false);
            runAction(tovik::Sequence::createWithTwoActions(tovik::RotateTo::create(0.01f, 10),
                                                            tovik::RotateTo::create(0.01f, 0)));
            break;
        case 1:
            setFlippedX(true);
            runAction(tovik::Sequence::createWithTwoActions(tovik::RotateTo::create(0.01f, -10),
                                                            tovik::RotateTo::create(0.01f, 0)));
            break;
        case 2:
            setFlippedX(false);
            // Hops right only while less than 30 points past the column's x and on screen, left
            // only while more than 10 past it, keeping the bird on the column top.
            if (x < _columnX + 30 && x < visible.width) {
                runAction(tovik::JumpTo::create(0.015f, tovik::Vec2(x + 5, y), 5, 1));
            }
            break;
        default:
            setFlippedX(true);
            if (x > _columnX + 10 && x < visible.width) {
                runAction(tovik::JumpTo::create(0.015f, tovik::Vec2(x - 5, y), 5, 1));
            }
            break;
    }
}
