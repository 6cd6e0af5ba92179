#pragma once
// One OpenAL source of the sound engine's pool reserved for one sound and controlled as an
// object: pitch, pan, gain, looping, play/stop/pause/rewind, mute and enable. Made by
// AOSoundEngine::soundSourceForSound (or SimpleAudioEngine::soundSourceForFile) and handed back
// autoreleased; while the object lives its source is locked in its group, so fire-and-forget
// effects never take it. Main thread only.

#include <AL/al.h>

#include "tovik/audio/linux/AOAudioInterruptTarget.h"
#include "tovik/base/Ref.h"

namespace tovik {

class AOSoundEngine;

class AOSoundSource : public Ref, public AOAudioInterruptTarget {
public:
    ~AOSoundSource() override;

    // Each OpenAL call below keeps its error as lastError().
    void setPitch(float pitch);
    float pitch();
    // The pan is the source's place on the x axis (-1 left, 1 right).
    void setPan(float pan);
    float pan();
    void setLooping(bool looping);
    bool looping();
    // While muted the gain is the one unmuting restores.
    void setGain(float gain);
    float gain();
    bool isPlaying();

    // Muting keeps the gain aside and plays at gain 0.
    void setMute(bool mute) override;
    bool mute() const override { return _mute; }
    // Disabling stops the source; a disabled source refuses to play.
    void setEnabled(bool enabled) override;
    bool enabled() const override { return _enabled; }

    // True when OpenAL reported no error.
    bool play();
    bool stop();
    bool pause();
    bool rewind();

    // Attaches another of the engine's buffers; false when that fails.
    bool setSoundId(int soundId);
    int soundId() const { return _soundId; }
    float durationInSeconds() const;
    ALenum lastError() const { return _lastError; }
    ALuint sourceId() const { return _sourceId; }
    int sourceIndex() const { return _sourceIndex; }

private:
    friend class AOSoundEngine;
    AOSoundSource(ALuint sourceId, int sourceIndex, AOSoundEngine* engine);
    // The engine goes first: from now on every operation fails and touches nothing.
    void detachFromEngine() { _engine = nullptr; }
    bool recordError();
    // False (with an error recorded) once the engine is gone.
    bool attachedToEngine();

    ALenum _lastError = AL_NO_ERROR;
    ALuint _sourceId;
    int _sourceIndex;
    AOSoundEngine* _engine;
    int _soundId = -1;
    float _gainBeforeMute = 1.0f;
    bool _enabled = true;
    bool _mute = false;
};

}  // namespace tovik
