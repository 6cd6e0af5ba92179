/*
 * Opacity fades built on ActionInterval: FadeTo::update interpolates between the opacity read when
 * the action starts and a destination byte, and FadeIn and FadeOut fix that destination at 255 or
 * 0. Reversing one makes the opposite fade and links it, retained, to its source. At start, a
 * linked fade takes the source's start opacity as its destination instead of the fixed end. Each
 * destructor drops the link.
 */
#include "tovik/2d/FadeTo.h"

#include <new>

#include "tovik/2d/Node.h"

namespace tovik {

namespace {

// Truncation toward zero, then the low 8 bits. Values no ease can produce (beyond the int
// range, NaN) would make the conversion undefined; they give 0 instead.
uint8_t toOpacityByte(float value) {
    // Written as a negated range test so that NaN, which fails every comparison, also lands here.
    if (!(value > -2147483648.0f && value < 2147483648.0f)) {
        return 0;
    }
    // For 0 to 255 at time 0.5 the value is 127.5, giving 127; an ease reaching time 1.1 gives
    // 280.5, so 280 & 0xFF = 24.
    return static_cast<uint8_t>(static_cast<int32_t>(value) & 0xFF);
}

// Retains the new source before releasing the old one.
void replaceSource(FadeTo*& field, FadeTo* source) {
    // Retaining first means a source passed again for the same field never drops to zero
    // references between the two calls.
    if (source != nullptr) {
        source->retain();
    }
    if (field != nullptr) {
        field->release();
    }
    field = source;
}

}  // namespace

void FadeTo::update(float time) {
    if (_target == nullptr) {
        return;
    }
    _target->setOpacity(toOpacityByte(_fromOpacity + (_toOpacity - _fromOpacity) * time));
}

FadeIn* FadeIn::create(float duration) {
    auto* action = new (std::nothrow) FadeIn();
    if (action == nullptr) {
        return nullptr;
    }
    action->initWithDuration(duration);
    action->_toOpacity = 255;
    action->autorelease();
    return action;
}

void FadeIn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The destination is chosen at each start, so a reverse uses whatever start opacity its source
    // last read.
    _toOpacity = _reverseAction != nullptr ? _reverseAction->getFromOpacity() : 255;
    if (target != nullptr) {
        _fromOpacity = target->getOpacity();
    }
}

FadeIn::~FadeIn() { replaceSource(_reverseAction, nullptr); }

void FadeIn::setReverseAction(FadeTo* source) { replaceSource(_reverseAction, source); }

// Only the duration is copied: the clone has no source and fades to 255.
FadeIn* FadeIn::clone() const { return FadeIn::create(_duration); }

FadeTo* FadeIn::reverse() const {
    FadeOut* action = FadeOut::create(_duration);
    if (action != nullptr) {
        action->setReverseAction(const_cast<FadeIn*>(this));
    }
    return action;
}

FadeOut* FadeOut::create(float duration) {
    auto* action = new (std::nothrow) FadeOut();
    if (action == nullptr) {
        return nullptr;
    }
    action->initWithDuration(duration);
    action->_toOpacity = 0;
    action->autorelease();
    return action;
}

void FadeOut::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _toOpacity = _reverseAction != nullptr ? _reverseAction->getFromOpacity() : 0;
    if (target != nullptr) {
        _fromOpacity = target->getOpacity();
    }
}

FadeOut::~FadeOut() { replaceSource(_reverseAction, nullptr); }

void FadeOut::setReverseAction(FadeTo* source) { replaceSource(_reverseAction, source); }

FadeOut* FadeOut::clone() const { return FadeOut::create(_duration); }

FadeTo* FadeOut::reverse() const {
    FadeIn* action = FadeIn::create(_duration);
    if (action != nullptr) {
        action->setReverseAction(const_cast<FadeOut*>(this));
    }
    return action;
}

}  // namespace tovik
