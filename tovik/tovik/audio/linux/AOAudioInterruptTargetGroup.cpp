#include "tovik/audio/linux/AOAudioInterruptTargetGroup.h"

#include <algorithm>

#include "tovik/base/Ref.h"

namespace tovik {

namespace {

void retainTarget(AOAudioInterruptTarget* target) {
    if (Ref* counted = dynamic_cast<Ref*>(target)) counted->retain();
}

void releaseTarget(AOAudioInterruptTarget* target) {
    if (Ref* counted = dynamic_cast<Ref*>(target)) counted->release();
}

}  // namespace

AOAudioInterruptTargetGroup::AOAudioInterruptTargetGroup() { _targets.reserve(32); }

AOAudioInterruptTargetGroup::~AOAudioInterruptTargetGroup() {
    for (AOAudioInterruptTarget* target : _targets) releaseTarget(target);
}

void AOAudioInterruptTargetGroup::addAudioInterruptTarget(AOAudioInterruptTarget* target) {
    if (!target || target == this) return;
    target->setMute(_mute);
    target->setEnabled(_enabled);
    retainTarget(target);
    _targets.push_back(target);
}

void AOAudioInterruptTargetGroup::removeAudioInterruptTarget(AOAudioInterruptTarget* target) {
    const auto kept = std::remove(_targets.begin(), _targets.end(), target);
    const long removed = long(_targets.end() - kept);
    _targets.erase(kept, _targets.end());
    for (long i = 0; i < removed; ++i) releaseTarget(target);
}

void AOAudioInterruptTargetGroup::setMute(bool mute) {
    if (mute == _mute) return;
    _mute = mute;
    for (AOAudioInterruptTarget* target : _targets) target->setMute(mute);
}

void AOAudioInterruptTargetGroup::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    for (AOAudioInterruptTarget* target : _targets) target->setEnabled(enabled);
}

}  // namespace tovik
