#pragma once
// An ordered list of animation frames with a delay per unit and a loop count.
#include "tovik/2d/AnimationFrame.h"
#include "tovik/base/Clonable.h"
#include "tovik/base/Ref.h"
#include "tovik/base/Vector.h"

namespace tovik {

class SpriteFrame;

class Animation : public Ref, public Clonable {
public:
    // No frames, delay 0, one loop, no restore.
    static Animation* create();
    static Animation* create(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops = 1);

    bool initWithAnimationFrames(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops);

    // Appends a frame of one delay unit with no user info.
    void addSpriteFrame(SpriteFrame* frame);

    // One loop: total delay units times the delay per unit.
    float getDuration() const { return _totalDelayUnits * _delayPerUnit; }
    float getTotalDelayUnits() const { return _totalDelayUnits; }
    float getDelayPerUnit() const { return _delayPerUnit; }
    void setDelayPerUnit(float delayPerUnit) { _delayPerUnit = delayPerUnit; }
    const Vector<AnimationFrame*>& getFrames() const { return _frames; }
    bool getRestoreOriginalFrame() const { return _restoreOriginalFrame; }
    void setRestoreOriginalFrame(bool restore) { _restoreOriginalFrame = restore; }
    unsigned int getLoops() const { return _loops; }
    void setLoops(unsigned int loops) { _loops = loops; }

    // Over the same frame objects (they are shared, not cloned).
    Animation* clone() const override;

protected:
    Animation() = default;

private:
    float _totalDelayUnits = 0;
    float _delayPerUnit = 0;
    float _duration = 0;  // kept for layout; the duration is always computed
    Vector<AnimationFrame*> _frames;
    bool _restoreOriginalFrame = false;
    unsigned int _loops = 1;
};

}  // namespace tovik
