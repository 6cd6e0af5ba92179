/*
 * Plays an animation's frames on a sprite target over the animation's duration times its loop
 * count. initWithAnimation precomputes, for each frame, the share of one loop that passes before
 * it. update scales the progress by the loop count, resets the frame cursor when a new loop
 * begins, and shows every frame from the cursor on whose split time the in-loop progress has
 * reached. Frames carrying user info also dispatch a custom event through the scene's event
 * dispatcher, reusing one event object. When restoring is on, start records the sprite's frame and
 * stop puts it back.
 */
#include "tovik/2d/Animate.h"

#include <cmath>
#include <new>

#include "tovik/2d/Animation.h"
#include "tovik/2d/SceneContext.h"
#include "tovik/2d/Sprite.h"
#include "tovik/2d/SpriteFrame.h"
#include "tovik/base/EventCustom.h"
#include "tovik/base/EventDispatcher.h"

namespace tovik {

const char* const Animate::FRAME_DISPLAYED_NOTIFICATION = "TKAnimationFrameDisplayedNotification";

Animate* Animate::create(Animation* animation) {
    auto* action = new (std::nothrow) Animate();
    if (action == nullptr) {
        return nullptr;
    }
    // The init result is not checked. A null animation gives an action of epsilon duration that
    // shows nothing.
    action->initWithAnimation(animation);
    action->autorelease();
    return action;
}

bool Animate::initWithAnimation(Animation* animation) {
    const float singleDuration = animation != nullptr ? animation->getDuration() : 0.0f;
    const unsigned int loops = animation != nullptr ? animation->getLoops() : 1;
    // Example: an animation of 0.5 s with 3 loops runs 1.5 s in all.
    initWithDuration(singleDuration * loops);

    _nextFrame = 0;
    if (animation != nullptr) {
        animation->retain();
    }
    if (_animation != nullptr) {
        _animation->release();
    }
    _animation = animation;
    setOriginalFrame(nullptr);
    _executedLoops = 0;

    _splitTimes.clear();
    if (animation == nullptr) {
        return true;
    }
    _splitTimes.reserve(static_cast<size_t>(animation->getFrames().size()));
    const float totalUnits = animation->getTotalDelayUnits();
    float accumulatedUnits = 0;
    // Example: delay units 1, 2 and 1 (total 4) give splits 0, 0.25 and 0.75.
    for (AnimationFrame* frame : animation->getFrames()) {
        // accumulator * (single / total) / single: the share of the loop before this frame. An
        // animation of zero length puts every frame at 0, where the first update shows them all.
        const float split = totalUnits > 0 && singleDuration > 0 ? accumulatedUnits / totalUnits : 0.0f;
        _splitTimes.push_back(split);
        accumulatedUnits += frame->getDelayUnits();
    }
    return true;
}

Animate::~Animate() {
    if (_animation != nullptr) {
        _animation->release();
    }
    setOriginalFrame(nullptr);
    delete _frameDisplayedEvent;
}

void Animate::setOriginalFrame(SpriteFrame* frame) {
    if (frame != nullptr) {
        frame->retain();
    }
    if (_origFrame != nullptr) {
        _origFrame->release();
    }
    _origFrame = frame;
}

Animate* Animate::clone() const { return create(_animation != nullptr ? _animation->clone() : nullptr); }

Animate* Animate::reverse() const {
    if (_animation == nullptr) {
        return create(nullptr);
    }
    const Vector<AnimationFrame*>& frames = _animation->getFrames();
    Vector<AnimationFrame*> reversed(frames.size());
    // Walks from the last frame back. A null frame ends the copy, so the frames before it in the
    // original order are left out.
    for (ptrdiff_t i = frames.size() - 1; i >= 0; --i) {
        AnimationFrame* frame = frames.at(i);
        if (frame == nullptr) {
            break;
        }
        reversed.pushBack(frame->clone());
    }
    // It keeps the same delay per unit and the same loop count, so the reversed animation lasts as
    // long as the original.
    Animation* animation = Animation::create(reversed, _animation->getDelayPerUnit(), _animation->getLoops());
    animation->setRestoreOriginalFrame(_animation->getRestoreOriginalFrame());
    return create(animation);
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Cleared first, so a restart on a non-sprite target or without restoring does not keep a
    // frame recorded by an earlier start.
    setOriginalFrame(nullptr);
    auto* sprite = dynamic_cast<Sprite*>(target);
    if (_animation != nullptr && _animation->getRestoreOriginalFrame() && sprite != nullptr) {
        setOriginalFrame(sprite->getSpriteFrame());
    }
    _nextFrame = 0;
    _executedLoops = 0;
}

void Animate::stop() {
    auto* sprite = dynamic_cast<Sprite*>(_target);
    // Restores only when start recorded a frame. If the target was already cleared, the cast
    // yields null and nothing is set.
    if (_animation != nullptr && _animation->getRestoreOriginalFrame() && sprite != nullptr && _origFrame != nullptr) {
        sprite->setSpriteFrame(_origFrame);
    }
    ActionInterval::stop();
}

void Animate::update(float t) {
    if (_animation == nullptr) {
        return;
    }
    // At progress 1, t stays 1 instead of wrapping to 0, so every frame of the last loop not yet
    // shown is shown.
    if (t < 1.0f) {
        t *= static_cast<float>(_animation->getLoops());
        const auto loopNumber = static_cast<unsigned int>(t);
        // Example: with 3 loops, t 0.4 becomes 1.2, whose loop number 1 exceeds 0 executed loops,
        // so the cursor restarts and t wraps to about 0.2. Only one loop is counted per update.
        if (loopNumber > _executedLoops) {
            _nextFrame = 0;
            ++_executedLoops;
        }
        t = std::fmod(t, 1.0f);
    }

    auto* sprite = dynamic_cast<Sprite*>(_target);
    const Vector<AnimationFrame*>& frames = _animation->getFrames();
    const auto count = static_cast<int32_t>(_splitTimes.size());
    // Starting at the cursor keeps a frame from being shown twice in one loop. A large delta can
    // show several frames in one update, each in order.
    for (int32_t i = _nextFrame; i < count; ++i) {
        if (_splitTimes[static_cast<size_t>(i)] > t) {
            break;
        }
        AnimationFrame* frame = frames.at(i);
        if (sprite != nullptr && frame != nullptr) {
            sprite->setSpriteFrame(frame->getSpriteFrame());
        }
        if (frame != nullptr && !frame->getUserInfo().empty()) {
            // Created on first need and deleted in the destructor.
            if (_frameDisplayedEvent == nullptr) {
                _frameDisplayedEvent = new (std::nothrow) EventCustom(FRAME_DISPLAYED_NOTIFICATION);
            }
            EventDispatcher* dispatcher = SceneContext::get()->getEventDispatcher();
            if (_frameDisplayedEvent != nullptr && dispatcher != nullptr) {
                // The event carries a pointer to this action's info member, which is rewritten
                // before each dispatch.
                _frameDisplayedEventInfo.target = _target;
                _frameDisplayedEventInfo.userInfo = &frame->getUserInfo();
                _frameDisplayedEvent->setUserData(&_frameDisplayedEventInfo);
                dispatcher->dispatchEvent(_frameDisplayedEvent);
            }
        }
        // The cursor moves past each frame shown, so the next update resumes after it.
        _nextFrame = i + 1;
    }
}

}  // namespace tovik
