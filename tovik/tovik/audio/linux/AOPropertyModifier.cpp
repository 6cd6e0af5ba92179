/*
 * Retains a Ref-derived target on construction and releases it on destruction; modify turns
 * progress into a value through the interpolator and hands it to the subclass's setter.
 */
#include "tovik/audio/linux/AOPropertyModifier.h"

#include "tovik/base/Ref.h"

namespace tovik {

AOPropertyModifier::AOPropertyModifier(AOAudioInterruptTarget* target, int interpolationType,
                                       float startVal, float endVal)
    : _target(target),
      _retainedTarget(dynamic_cast<Ref*>(target)),
      _interpolator(interpolationType, startVal, endVal) {
    if (_retainedTarget) _retainedTarget->retain();
}

AOPropertyModifier::~AOPropertyModifier() {
    if (_retainedTarget) _retainedTarget->release();
}

void AOPropertyModifier::modify(float t) {
    // Any t of 1 or more, say 1.3, writes the exact end value instead of extrapolating, and every
    // such call may stop the target again.
    if (t < 1.0f) {
        setTargetProperty(_interpolator.interpolate(t));
        return;
    }
    setTargetProperty(_interpolator.endValue());
    if (_stopTargetWhenComplete) stopTarget();
}

}  // namespace tovik
