/*
 * Assembles the character from body, sword, hand, eyes and sweat sprites and runs its jump cycle.
 * A touch in Ready starts compressing, and while the finger is held update squashes the spring.
 * Releasing jumps along a Parabol whose speed grows with the compression. preRun, called on
 * landing, puts the spring back under the character and enters Landing, which returns to Ready
 * once the spring has grown back. Several actions are retained, stepped by hand rather than run,
 * and released in the destructor.
 */
#include "scene/Objects/Player.h"

#include "scene/Objects/Parabol.h"
#include "scene/Objects/Spring.h"
#include "scene/utils/GameRandom.h"
#include "scene/utils/UtilsGame.h"
#include "sfx/GameSound.h"
#include "tovik/2d/ActionInstant.h"
#include "tovik/2d/ActionInterval.h"
#include "tovik/2d/Animate.h"
#include "tovik/2d/RotateTo.h"
#include "tovik/2d/ScaleTo.h"
#include "tovik/2d/Sequence.h"
#include "tovik/2d/SpriteFrameCache.h"

Player* Player::create() {
    auto* player = new Player();
    if (!player->init()) {
        delete player;
        return nullptr;
    }
    player->autorelease();
    return player;
}

// Releases the actions this object retained; _faceAction may already be null after dropFaceAction.
Player::~Player() {
    if (_faceAction != nullptr) _faceAction->release();
    if (_jumpCurve != nullptr) _jumpCurve->release();
    if (_handRaise != nullptr) _handRaise->release();
    if (_handLower != nullptr) _handLower->release();
}

bool Player::init() {
    if (!tovik::Sprite::init()) return false;
    _frameCache = tovik::SpriteFrameCache::getInstance();

    _body = tovik::Sprite::createWithSpriteFrameName("than3.png");
    _sword = tovik::Sprite::createWithSpriteFrameName("kiem.png");
    _hand = tovik::Sprite::createWithSpriteFrameName("tay5.png");
    _eyes = tovik::Sprite::createWithSpriteFrameName("mat1.png");
    _sweat = tovik::Sprite::createWithSpriteFrameName("mohoi4.png");
    if (_body == nullptr || _sword == nullptr || _hand == nullptr || _eyes == nullptr || _sweat == nullptr) {
        return false;
    }
    const tovik::Size body = _body->getContentSize();
    _body->setAnchorPoint(tovik::Vec2(0.5f, 0));
    // The body's anchor is at its bottom, so scaling its y squashes it down toward the feet.
    _body->setPosition(body.width / 2 + 1, 0);
    addChild(_body, 0);
    _sword->setAnchorPoint(tovik::Vec2(0, 1));
    // The sword hangs from the body's top; its y is set to the body's scaled height whenever the
    // body squashes.
    _sword->setPosition(0, body.height);
    addChild(_sword, 0);
    _hand->setAnchorPoint(tovik::Vec2(0.5f, 1));
    _hand->setPosition(body.width / 3 + 6, 2 * body.height / 3 - 4);
    _body->addChild(_hand, 0);
    _eyes->setPosition(body.width - 17, body.height - 19);
    _body->addChild(_eyes, 5);
    _sweat->setAnchorPoint(tovik::Vec2(0.5f, 1));
    _sweat->setPosition(body.width / 2, _eyes->getPositionY() + 8);
    _body->addChild(_sweat, 5);
    setContentSize(body);

    // The hand's raise and lower are retained for reuse: each jump restarts both on the hand, and
    // update steps the raise by hand.
    _handRaise = tovik::Sequence::createWithTwoActions(tovik::RotateTo::create(0.2f, 22),
                                                       tovik::DelayTime::create(1.0f));
    _handRaise->retain();
    _handLower = tovik::RotateTo::create(0.08f, 0);
    _handLower->retain();

    _timeWait = 0;
    // The first idle gesture comes 3 to 5 seconds after start.
    _nextIdle = UtilsGame::makeRand(3, 5);
    _state = Ready;
    return true;
}

void Player::addSpring() {
    _spring = Spring::create();
    // The spring goes into the player's parent at z 9, not into the player; with no parent it is
    // created but added to nothing. setPos, preRun and update use _spring unchecked, so this must
    // come first.
    if (_spring == nullptr || getParent() == nullptr) return;
    _spring->setAnchorPoint(tovik::Vec2(0.5f, 0));
    getParent()->addChild(_spring, 9);
}

void Player::setPos(float x, float y) {
    _spring->setPosition(x, y - getHeight() / 2);
    setPosition(x, _spring->getPositionY() + _spring->getMaxY() + getHeight() / 2);
}

float Player::getHeightSpring() const { return _spring != nullptr ? _spring->getHeight() : 0; }

float Player::getJumpSpeed() const { return _jumpCurve != nullptr ? _jumpCurve->getSpeed() : 0; }

bool Player::isFallDown() const { return _jumpCurve != nullptr && _jumpCurve->isFallDown(); }

void Player::setEyes(const char* frame) { _eyes->setSpriteFrame(frame); }

// An unfinished face action is dropped and the sweat goes back to its resting frame; a finished
// one is kept until preRun releases it.
void Player::dropFaceAction() {
    if (_faceAction != nullptr && !_faceAction->isDone()) {
        _faceAction->release();
        _faceAction = nullptr;
        _sweat->setSpriteFrame("mohoi4.png");
    }
}

void Player::startCompressing() {
    setEyes("mat2.png");
    dropFaceAction();
    _body->stopAllActions();
    _body->runAction(tovik::ScaleTo::create(0.6f, 1.0f, 0.85f));
    // The sound handle is kept so jump can stop it and update can pause it once the spring stops
    // squashing.
    _compressionSound = GameSound::getInstance()->playEffect("sfx/compressing.mp3", false);
}

// A finished face action is not stepped again: its last call would put the resting eyes back
// over the compressing ones.
void Player::stepFaceAction(float dt) {
    if (_faceAction != nullptr && !_faceAction->isDone()) _faceAction->step(dt);
}

void Player::onTouchBegin() {
    // A touch during Landing is only remembered; update starts compressing when the landing ends.
    // In Jumping or Falling a touch only resets the idle wait.
    if (_state == Landing) {
        _touching = true;
    } else if (_state == Ready) {
        _touching = true;
        startCompressing();
    }
    _timeWait = 0;
}

void Player::onTouchEnded() {
    // A release jumps only if the touch began in Ready or Landing and no jump has been made since
    // the last landing.
    if (_touching && _jumpCount == 0) jump();
    _touching = false;
}

void Player::jump() {
    // At most one jump per landing: _jumpCount goes back to 0 only when Landing turns into Ready.
    if (_jumpCount >= 1 || _spring == nullptr) return;
    if (_jumpCurve != nullptr) {
        _jumpCurve->release();
        _jumpCurve = nullptr;
    }
    _state = Jumping;
    _body->stopAllActions();
    _body->runAction(tovik::ScaleTo::create(0.6f, 1.0f));
    setEyes("mat4.png");

    // Launch speed grows linearly as the spring's body scale falls below 1: at scale 1 it is
    // kMinLaunchSpeed, and each 0.1 less adds a tenth of kLaunchSpeedRange.
    const float speed = (1 - _spring->getScaleBody()) * kLaunchSpeedRange + kMinLaunchSpeed;
    // The cosine part becomes b and the sine part the horizontal speed; c is 0, so the curve
    // starts at the current height.
    _jumpCurve = Parabol::create(kGravityCoefficient, speed * kCos20, 0, speed * kSin20, Parabol::FromStart);
    _jumpCurve->retain();
    _jumpCurve->startWithTarget(this);

    ++_jumpCount;
    _spring->fadeOut();
    // Both hand actions restart on the hand, but only the raise is stepped during the flight.
    _handRaise->startWithTarget(_hand);
    _handLower->startWithTarget(_hand);

    GameSound* sound = GameSound::getInstance();
    sound->stopEffect(_compressionSound);
    sound->playEffect("sfx/jump.mp3", false);
}

void Player::preRun(bool edge) {
    _state = Landing;
    GameSound::getInstance()->playEffect("sfx/land.mp3", false);

    // Full opacity and the initial scale undo fadeOut and the compression, and the new position
    // undoes the spring's drift during the jump.
    _spring->stopAllActions();
    _spring->setOpacity(255);
    _spring->resetScale0();
    _spring->setPosition(getPositionX(), getPositionY() - getHeight() / 2);

    _sword->setPositionY(_body->getContentSize().height * _body->getScaleY());
    _hand->stopAllActions();
    _hand->runAction(_handLower);
    setEyes("mat3.png");

    if (_faceAction != nullptr) _faceAction->release();
    // The face sequence ends by resting the eyes; on an edge landing the sweat animation plays
    // first, otherwise a 0.04-second pause.
    tovik::FiniteTimeAction* restEyes = tovik::CallFunc::create([this]() { setEyes("mat1.png"); });
    tovik::FiniteTimeAction* first =
        edge ? static_cast<tovik::FiniteTimeAction*>(
                   tovik::Animate::create(UtilsGame::createAnimation(1, 4, "mohoi", 0.17f)))
             : static_cast<tovik::FiniteTimeAction*>(tovik::DelayTime::create(0.04f));
    _faceAction = tovik::Sequence::createWithTwoActions(first, restEyes);
    _faceAction->retain();
    _faceAction->startWithTarget(_sweat);
}

void Player::standOnSpring() {
    setPositionY(_spring->getPositionY() + _spring->getMaxY() + getHeight() / 2);
}

void Player::prepareSpring(float dt) {
    // Landing grows the spring back to its full scale and keeps the character standing on its top
    // at each step.
    if (_spring->isScaleMax()) return;
    _spring->scaleUp(dt);
    standOnSpring();
}

void Player::update(float dt) {
    // The fall sound plays once, the first time the character drops below y = 100, whatever the
    // state.
    if (!_fallSoundPlayed && getPositionY() < 100) {
        GameSound::getInstance()->playEffect("sfx/fall.mp3", false);
        _fallSoundPlayed = true;
    }
    switch (_state) {
        case Landing:
            prepareSpring(dt);
            stepFaceAction(dt);
            if (_spring->isScaleMax()) {
                // A finger held through the landing starts compressing as soon as it can.
                if (_touching) startCompressing();
                _state = Ready;
                _jumpCount = 0;
            }
            break;
        case Ready:
            // While held, the spring squashes and the character rides down on it; the rest of
            // Ready runs only when it is not compressing.
            if (_touching && _spring->isCanScaleDown()) {
                _spring->scaleDown(dt);
                _sword->setPositionY(_body->getContentSize().height * _body->getScaleY());
                standOnSpring();
                break;
            }
            if (!_touching) _timeWait += dt;
            // Once the spring cannot squash any further, the compressing sound is paused instead
            // of running on.
            if (!_spring->isCanScaleDown()) GameSound::getInstance()->pauseEffect(_compressionSound);
            stepFaceAction(dt);
            break;
        case Jumping:
            if (!_spring->isScaleMax()) _spring->scaleUp(dt);
            if (_body->getScaleY() < 1) {
                _sword->setPositionY(_body->getContentSize().height * _body->getScaleY());
            }
            _jumpCurve->step(dt);
            _jumpCurve->stepY();
            // The spring stays on the column, so it slides left at the jump's horizontal speed
            // like the rest of the world.
            _spring->setPositionX(_spring->getPositionX() - _jumpCurve->getSpeed() * dt);
            _handRaise->step(dt);
            break;
        case Falling:
            // A fall may have no curve; the character is then not moved here.
            if (_jumpCurve != nullptr) {
                _jumpCurve->step(dt);
                _jumpCurve->stepY();
            }
            break;
    }
}

// Counts down to the next idle gesture, 3 to 5 seconds apart; an even draw picks a blink, an odd
// one a hand wave.
void Player::idle(float dt) {
    _timeWait += dt;
    if (_nextIdle > 0) {
        _nextIdle -= dt;
        return;
    }
    _nextIdle = UtilsGame::makeRand(3, 5);
    if (GameRandom::next() % 2 == 0) {
        setEyes("mat4.png");
        tovik::Sprite* eyes = _eyes;
        // The last call of each sequence stops all actions on its sprite, this sequence included,
        // so each gesture plays once.
        _eyes->runAction(tovik::Sequence::create(
            tovik::DelayTime::create(0.7f), tovik::CallFunc::create([this]() { setEyes("mat1.png"); }),
            tovik::DelayTime::create(0.05f), tovik::CallFunc::create([this]() { setEyes("mat4.png"); }),
            tovik::DelayTime::create(0.6f), tovik::CallFunc::create([this]() { setEyes("mat1.png"); }),
            tovik::CallFunc::create([eyes]() { eyes->stopAllActions(); }), nullptr));
    } else {
        tovik::Sprite* hand = _hand;
        _hand->runAction(tovik::Sequence::create(tovik::RotateTo::create(0.15f, -40), tovik::RotateTo::create(0.25f, 50),
                                                 tovik::RotateTo::create(0.12f, 0),
                                                 tovik::CallFunc::create([hand]() { hand->stopAllActions(); }),
                                                 nullptr));
    }
}
