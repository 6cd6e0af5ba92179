#pragma once
// Frame animation: an AnimationFrame pairs a sprite frame with how many delay units it lasts;
// an Animation (Animation.h) is their ordered list with the delay per unit and a loop count;
// Animate (Animate.h) is the action that shows them on a sprite; AnimationCache holds
// animations by name. Frames and animations are shared by every Animate made from them.
#include "tovik/base/Clonable.h"
#include "tovik/base/Ref.h"
#include "tovik/base/Value.h"

namespace tovik {

class SpriteFrame;

class AnimationFrame : public Ref, public Clonable {
public:
    static AnimationFrame* create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo);

    bool initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo);

    SpriteFrame* getSpriteFrame() const { return _spriteFrame; }
    // Retains the new frame before releasing the old one.
    void setSpriteFrame(SpriteFrame* frame);
    float getDelayUnits() const { return _delayUnits; }
    void setDelayUnits(float delayUnits) { _delayUnits = delayUnits; }
    // Frames with user info announce themselves when shown.
    const ValueMap& getUserInfo() const { return _userInfo; }
    ValueMap& getUserInfo() { return _userInfo; }
    void setUserInfo(const ValueMap& userInfo) { _userInfo = userInfo; }

    // Over the sprite frame's clone, with the same delay units and a copy of the user info.
    AnimationFrame* clone() const override;

protected:
    AnimationFrame() = default;
    ~AnimationFrame() override;

private:
    SpriteFrame* _spriteFrame = nullptr;
    float _delayUnits = 0;
    ValueMap _userInfo;
};

}  // namespace tovik
