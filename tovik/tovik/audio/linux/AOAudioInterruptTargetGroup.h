#pragma once
// Mutes and enables a set of audio objects together (sources, channels, the engine, other
// groups). A target added later takes the group's current switches. Reference-counted targets
// (sound sources) are retained while in the group; the engine and the music channels belong to
// the audio manager and must be removed before it goes.

#include <cstddef>
#include <vector>

#include "tovik/audio/linux/AOAudioInterruptTarget.h"

namespace tovik {

class Ref;

class AOAudioInterruptTargetGroup : public AOAudioInterruptTarget {
public:
    AOAudioInterruptTargetGroup();
    ~AOAudioInterruptTargetGroup() override;
    AOAudioInterruptTargetGroup(const AOAudioInterruptTargetGroup&) = delete;
    AOAudioInterruptTargetGroup& operator=(const AOAudioInterruptTargetGroup&) = delete;

    void addAudioInterruptTarget(AOAudioInterruptTarget* target);
    // Removes that very object (every time it was added).
    void removeAudioInterruptTarget(AOAudioInterruptTarget* target);
    size_t targetCount() const { return _targets.size(); }

    void setMute(bool mute) override;
    bool mute() const override { return _mute; }
    void setEnabled(bool enabled) override;
    bool enabled() const override { return _enabled; }

private:
    struct Entry {
        AOAudioInterruptTarget* target;
        // Its reference count when it has one, found when added: a removed or ended
        // non-counted target is never looked at again.
        Ref* retained;
    };
    std::vector<Entry> _targets;
    bool _enabled = true;
    bool _mute = false;
};

}  // namespace tovik
