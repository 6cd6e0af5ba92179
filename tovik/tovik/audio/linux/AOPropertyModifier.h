#pragma once
// Moves one property of an audio object over time: modify(t) sets the property to the
// interpolated value at progress t, and from t = 1 on to the end value, then stops the target
// when asked to. The caller drives t (from a scheduler, an action, a timer).
//
// This base class changes nothing; each subclass names its property and the kind of target it
// takes (all five through AOTargetPropertyModifier):
//   AOSoundSourceFader        gain of an AOSoundSource       stops it
//   AOSoundSourcePanner       pan of an AOSoundSource        stops it
//   AOSoundSourcePitchBender  pitch of an AOSoundSource      stops it
//   AOSoundEngineFader        master gain of an AOSoundEngine stops all its sounds
//   AOLongAudioSourceFader    volume of an AOLongAudioSource pauses it
// A reference-counted target (a sound source) is retained for the modifier's life. The engine
// and the music channels belong to the audio manager: a modifier on them must not outlive it.

#include <memory>

#include "tovik/audio/linux/AOAudioInterruptTarget.h"
#include "tovik/audio/linux/AOFloatInterpolator.h"

namespace tovik {

class Ref;

class AOPropertyModifier {
public:
    AOPropertyModifier(AOAudioInterruptTarget* target, int interpolationType, float startVal,
                       float endVal);
    virtual ~AOPropertyModifier();
    AOPropertyModifier(const AOPropertyModifier&) = delete;
    AOPropertyModifier& operator=(const AOPropertyModifier&) = delete;

    void modify(float t);

    float startValue() const { return _interpolator.startValue(); }
    void setStartValue(float value) { _interpolator.setStartValue(value); }
    float endValue() const { return _interpolator.endValue(); }
    void setEndValue(float value) { _interpolator.setEndValue(value); }
    int interpolationType() const { return _interpolator.interpolationType(); }
    void setInterpolationType(int type) { _interpolator.setInterpolationType(type); }
    bool stopTargetWhenComplete() const { return _stopTargetWhenComplete; }
    void setStopTargetWhenComplete(bool stop) { _stopTargetWhenComplete = stop; }

    // The property's current value as the target reports it.
    virtual float getTargetProperty() { return 0.0f; }

protected:
    AOAudioInterruptTarget* target() const { return _target; }
    virtual void setTargetProperty(float) {}
    virtual void stopTarget() {}

private:
    AOAudioInterruptTarget* _target;
    // The target's reference count when it has one (found once: the target may be gone by the
    // time a non-counted target's modifier is destroyed).
    Ref* _retainedTarget;
    AOFloatInterpolator _interpolator;
    bool _stopTargetWhenComplete = false;
};

}  // namespace tovik
