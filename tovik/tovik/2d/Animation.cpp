/*
 * Builds autoreleased animations from frame lists. Initialisation skips null frames and sums their
 * delay units, so one loop lasts that total times the delay per unit. addSpriteFrame appends a
 * one-unit frame and keeps the total in step. clone rebuilds from the same frame list and then
 * copies the restore flag, which create does not take.
 */
#include "tovik/2d/Animation.h"

#include <new>

#include "tovik/2d/SpriteFrame.h"

namespace tovik {

Animation* Animation::create() {
    auto* animation = new (std::nothrow) Animation();
    if (animation == nullptr) {
        return nullptr;
    }
    animation->autorelease();
    return animation;
}

Animation* Animation::create(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops) {
    auto* animation = new (std::nothrow) Animation();
    if (animation == nullptr) {
        return nullptr;
    }
    // Its result is not checked because initialisation always returns true.
    animation->initWithAnimationFrames(frames, delayPerUnit, loops);
    animation->autorelease();
    return animation;
}

bool Animation::initWithAnimationFrames(const Vector<AnimationFrame*>& frames, float delayPerUnit,
                                        unsigned int loops) {
    _delayPerUnit = delayPerUnit;
    _loops = loops;
    // Clearing first makes a second init replace the frames rather than add to them; the unit
    // total restarts to match.
    _frames.clear();
    _totalDelayUnits = 0;
    for (AnimationFrame* frame : frames) {
        if (frame == nullptr) {
            continue;
        }
        _frames.pushBack(frame);
        // For example, frames of 1, 2 and 1 units give a total of 4, which at 0.1 per unit is a
        // 0.4 loop.
        _totalDelayUnits += frame->getDelayUnits();
    }
    return true;
}

void Animation::addSpriteFrame(SpriteFrame* spriteFrame) {
    AnimationFrame* frame = AnimationFrame::create(spriteFrame, 1.0f, ValueMapNull);
    if (frame == nullptr) {
        return;
    }
    _frames.pushBack(frame);
    // The total grows only when a frame was really made, matching that frame's 1.0 delay units.
    _totalDelayUnits += 1;
}

Animation* Animation::clone() const {
    Animation* animation = create(_frames, _delayPerUnit, _loops);
    if (animation != nullptr) {
        animation->setRestoreOriginalFrame(_restoreOriginalFrame);
    }
    return animation;
}

}  // namespace tovik
