/*
 * Implements the ease wrappers. An ease takes its inner action's duration, retains the inner
 * action, and forwards start, stop and progress to it, so the inner action is driven through
 * update and never through its own step. The elastic kinds first pass the progress through the
 * tween functions with their period. Clone and reverse build new eases over the inner action's
 * clone or reverse, and reverse swaps in for out.
 */
#include "tovik/2d/ActionEase.h"

#include <new>

#include "tovik/2d/TweenFunction.h"

namespace tovik {

namespace {
constexpr float kDefaultElasticPeriod = 0.3f;
}

bool ActionEase::initWithAction(ActionInterval* inner) {
    if (inner == nullptr) {
        return false;
    }
    // The duration is copied once here, so changing the inner action's duration later does not
    // change the ease's.
    initWithDuration(inner->getDuration());
    // Retained before the old one is released, so initialising again with the same inner action
    // cannot free it.
    inner->retain();
    if (_inner != nullptr) {
        _inner->release();
    }
    _inner = inner;
    return true;
}

ActionEase::~ActionEase() {
    if (_inner != nullptr) {
        _inner->release();
    }
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Started after the ease itself, so both run on the same target with their timing reset
    // together.
    _inner->startWithTarget(target);
}

void ActionEase::stop() {
    _inner->stop();
    ActionInterval::stop();
}

void ActionEase::update(float time) { _inner->update(time); }

bool EaseElastic::initWithAction(ActionInterval* inner, float period) {
    if (!ActionEase::initWithAction(inner)) {
        return false;
    }
    _period = period;
    return true;
}

EaseElasticIn* EaseElasticIn::create(ActionInterval* inner, float period) {
    auto* action = new (std::nothrow) EaseElasticIn();
    if (action != nullptr && action->initWithAction(inner, period)) {
        action->autorelease();
        return action;
    }
    // A failed init frees the unreleased action directly; deleting null does nothing.
    delete action;
    return nullptr;
}

void EaseElasticIn::update(float time) { _inner->update(tweenfunc::elasticEaseIn(time, _period)); }

EaseElasticIn* EaseElasticIn::clone() const { return EaseElasticIn::create(_inner->clone(), _period); }

// When the inner action has no reverse, create gets null, initWithAction fails and the result is
// null.
EaseElastic* EaseElasticIn::reverse() const { return EaseElasticOut::create(_inner->reverse(), _period); }

EaseElasticOut* EaseElasticOut::create(ActionInterval* inner, float period) {
    auto* action = new (std::nothrow) EaseElasticOut();
    if (action != nullptr && action->initWithAction(inner, period)) {
        action->autorelease();
        return action;
    }
    delete action;
    return nullptr;
}

EaseElasticOut* EaseElasticOut::create(ActionInterval* inner) { return create(inner, kDefaultElasticPeriod); }

void EaseElasticOut::update(float time) { _inner->update(tweenfunc::elasticEaseOut(time, _period)); }

EaseElasticOut* EaseElasticOut::clone() const { return EaseElasticOut::create(_inner->clone(), _period); }

EaseElastic* EaseElasticOut::reverse() const { return EaseElasticIn::create(_inner->reverse(), _period); }

}  // namespace tovik
