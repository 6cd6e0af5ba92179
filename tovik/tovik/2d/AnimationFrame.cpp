/*
 * An animation frame holds a retained sprite frame, its delay units and its own copy of the user
 * info. Both creation and the destructor go through setSpriteFrame, so the retain and release
 * counts always pair up. clone clones the sprite frame as well, so the copy can be changed without
 * touching the original's image.
 */
#include "tovik/2d/AnimationFrame.h"

#include <new>

#include "tovik/2d/SpriteFrame.h"

namespace tovik {

AnimationFrame* AnimationFrame::create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo) {
    auto* frame = new (std::nothrow) AnimationFrame();
    if (frame == nullptr) {
        return nullptr;
    }
    frame->initWithSpriteFrame(spriteFrame, delayUnits, userInfo);
    frame->autorelease();
    return frame;
}

bool AnimationFrame::initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo) {
    setSpriteFrame(spriteFrame);
    _delayUnits = delayUnits;
    _userInfo = userInfo;
    return true;
}

// Setting null releases the held sprite frame, if any.
AnimationFrame::~AnimationFrame() { setSpriteFrame(nullptr); }

void AnimationFrame::setSpriteFrame(SpriteFrame* frame) {
    // Retaining first means setting the frame already held cannot release it to nothing before it
    // is stored again.
    if (frame != nullptr) {
        frame->retain();
    }
    if (_spriteFrame != nullptr) {
        _spriteFrame->release();
    }
    _spriteFrame = frame;
}

AnimationFrame* AnimationFrame::clone() const {
    // A missing sprite frame stays null in the clone instead of failing.
    SpriteFrame* frame = _spriteFrame != nullptr ? _spriteFrame->clone() : nullptr;
    return create(frame, _delayUnits, _userInfo);
}

}  // namespace tovik
