#pragma once
// The interval action that shows an animation's frames on a sprite at their split times.
#include <string>
#include <vector>

#include "tovik/2d/ActionInterval.h"
#include "tovik/base/Value.h"

namespace tovik {

class Animation;
class EventCustom;
class Node;
class SpriteFrame;

class Animate : public ActionInterval {
public:
    // The event sent each time a frame with user info is shown; its user data is a
    // FrameDisplayedInfo.
    static const char* const FRAME_DISPLAYED_NOTIFICATION;
    struct FrameDisplayedInfo {
        Node* target;
        const ValueMap* userInfo;
    };

    static Animate* create(Animation* animation);

    // Duration = one loop's duration times the loops; each frame's split time is the share of
    // the loop taken by the frames before it.
    bool initWithAnimation(Animation* animation);

    Animation* getAnimation() const { return _animation; }
    const std::vector<float>& getSplitTimes() const { return _splitTimes; }

    Animate* clone() const override;
    // The frames' clones in reverse order, same delay, loops and restore flag.
    Animate* reverse() const override;
    // Keeps the sprite's current frame when the animation restores it.
    void startWithTarget(Node* target) override;
    // Puts the kept frame back when the animation restores it.
    void stop() override;
    void update(float t) override;

protected:
    Animate() = default;
    ~Animate() override;

private:
    void setOriginalFrame(SpriteFrame* frame);

    std::vector<float> _splitTimes;
    int32_t _nextFrame = 0;
    SpriteFrame* _origFrame = nullptr;
    unsigned int _executedLoops = 0;
    Animation* _animation = nullptr;
    EventCustom* _frameDisplayedEvent = nullptr;
    FrameDisplayedInfo _frameDisplayedEventInfo{nullptr, nullptr};
};

}  // namespace tovik
