/*
 * Keeps a list of targets and forwards each mute or enable change to all of them. A target is
 * first given the group's current switches when it is added. Targets that also derive from Ref are
 * retained on add, and released on removal or when the group is destroyed.
 */
#include "tovik/audio/linux/AOAudioInterruptTargetGroup.h"

#include <algorithm>

#include "tovik/base/Ref.h"

namespace tovik {

AOAudioInterruptTargetGroup::AOAudioInterruptTargetGroup() { _targets.reserve(32); }

AOAudioInterruptTargetGroup::~AOAudioInterruptTargetGroup() {
    for (const Entry& entry : _targets)
        if (entry.retained) entry.retained->release();
}

void AOAudioInterruptTargetGroup::addAudioInterruptTarget(AOAudioInterruptTarget* target) {
    // A null target and the group itself are ignored.
    if (!target || target == this) return;
    target->setMute(_mute);
    target->setEnabled(_enabled);
    // Only a target that also derives from Ref gets a reference count here; any other target is
    // stored unretained and must outlive its membership.
    Ref* retained = dynamic_cast<Ref*>(target);
    if (retained) retained->retain();
    _targets.push_back({target, retained});
}

void AOAudioInterruptTargetGroup::removeAudioInterruptTarget(AOAudioInterruptTarget* target) {
    // Released after the entries are gone: the last release may destroy the target.
    std::vector<Ref*> released;
    for (const Entry& entry : _targets)
        if (entry.target == target && entry.retained) released.push_back(entry.retained);
    _targets.erase(std::remove_if(_targets.begin(), _targets.end(),
                                  [target](const Entry& entry) { return entry.target == target; }),
                   _targets.end());
    for (Ref* counted : released) counted->release();
}

void AOAudioInterruptTargetGroup::setMute(bool mute) {
    // An unchanged switch forwards nothing, so a target switched directly keeps its own state
    // until the group's switch really changes.
    if (mute == _mute) return;
    _mute = mute;
    for (const Entry& entry : _targets) entry.target->setMute(mute);
}

void AOAudioInterruptTargetGroup::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    for (const Entry& entry : _targets) entry.target->setEnabled(enabled);
}

}  // namespace tovik
