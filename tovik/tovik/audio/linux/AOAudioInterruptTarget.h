#pragma once
// Anything of the audio engine that can be muted and disabled: the sound engine, a music
// channel, a sound source, a group of them. Muting keeps a thing running but silent; disabling
// stops it and refuses to play until it is enabled again.

namespace tovik {

class AOAudioInterruptTarget {
public:
    virtual ~AOAudioInterruptTarget() = default;
    virtual void setMute(bool mute) = 0;
    virtual bool mute() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool enabled() const = 0;
};

}  // namespace tovik
