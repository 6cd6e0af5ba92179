/*
 * Implements a reserved OpenAL source as an object. Each setter and getter first checks that the
 * engine is still attached, then calls OpenAL on the source name and records the resulting error.
 * Muting is handled here rather than in OpenAL: the real gain is set to 0 and the wanted gain is
 * kept in _gainBeforeMute. Attaching a sound and reporting its duration go through the engine's
 * friend methods.
 */
#include "tovik/audio/linux/AOSoundSource.h"

#include <AL/alc.h>

#include "tovik/audio/linux/AONotificationCenter.h"
#include "tovik/audio/linux/AOSoundEngine.h"

namespace tovik {

AOSoundSource::AOSoundSource(ALuint sourceId, int sourceIndex, AOSoundEngine* engine)
    : _sourceId(sourceId), _sourceIndex(sourceIndex), _engine(engine) {
    // _mute is still false here, so gain() reads the source's current OpenAL gain, and unmuting
    // before any setGain restores that gain.
    _gainBeforeMute = gain();
}

AOSoundSource::~AOSoundSource() {
    // Returns the source to its group's round robin. Once the engine has detached this object, the
    // pointer is null and this step is skipped.
    if (_engine) _engine->soundSourcePreRelease(this);
}

bool AOSoundSource::recordError() {
    // alGetError also clears OpenAL's error flag. The getters still return whatever value was
    // read, even when an error was recorded.
    _lastError = alGetError();
    return _lastError == AL_NO_ERROR;
}

// Once the engine is gone its source name may belong to someone else: nothing is touched.
bool AOSoundSource::attachedToEngine() {
    if (_engine) return true;
    // Recording an error lets lastError() show why the call did nothing.
    _lastError = AL_INVALID_OPERATION;
    return false;
}

void AOSoundSource::setPitch(float pitch) {
    if (!attachedToEngine()) return;
    alSourcef(_sourceId, AL_PITCH, pitch);
    recordError();
}

float AOSoundSource::pitch() {
    if (!attachedToEngine()) return 0.0f;
    ALfloat pitch = 0.0f;
    alGetSourcef(_sourceId, AL_PITCH, &pitch);
    recordError();
    return pitch;
}

void AOSoundSource::setPan(float pan) {
    if (!attachedToEngine()) return;
    // Only x carries the pan; y and z stay 0, so -1 places the source at the left and 1 at the
    // right.
    alSource3f(_sourceId, AL_POSITION, pan, 0.0f, 0.0f);
    recordError();
}

float AOSoundSource::pan() {
    if (!attachedToEngine()) return 0.0f;
    ALfloat x = 0.0f, y = 0.0f, z = 0.0f;
    alGetSource3f(_sourceId, AL_POSITION, &x, &y, &z);
    recordError();
    return x;
}

void AOSoundSource::setLooping(bool looping) {
    if (!attachedToEngine()) return;
    alSourcei(_sourceId, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    recordError();
}

bool AOSoundSource::looping() {
    if (!attachedToEngine()) return false;
    ALint looping = AL_FALSE;
    alGetSourcei(_sourceId, AL_LOOPING, &looping);
    recordError();
    return looping == AL_TRUE;
}

void AOSoundSource::setGain(float gain) {
    // While muted, the real gain stays 0 and only the stored gain changes. A fader running during
    // mute takes effect on unmute.
    if (_mute) {
        _gainBeforeMute = gain;
        return;
    }
    if (!attachedToEngine()) return;
    alSourcef(_sourceId, AL_GAIN, gain);
    recordError();
}

float AOSoundSource::gain() {
    if (_mute) return _gainBeforeMute;
    if (!attachedToEngine()) return 0.0f;
    ALfloat gain = 0.0f;
    alGetSourcef(_sourceId, AL_GAIN, &gain);
    recordError();
    return gain;
}

bool AOSoundSource::isPlaying() {
    if (!attachedToEngine()) return false;
    ALint state = AL_INITIAL;
    alGetSourcei(_sourceId, AL_SOURCE_STATE, &state);
    recordError();
    return state == AL_PLAYING;
}

void AOSoundSource::setMute(bool mute) {
    if (mute == _mute) return;
    if (mute) {
        // Order matters: the gain is read and set to 0 before _mute is set. Otherwise setGain
        // would only store 0 as the gain to restore.
        _gainBeforeMute = gain();
        setGain(0.0f);
        _mute = true;
    } else {
        // The flag is cleared first so that setGain reaches OpenAL instead of only storing the
        // value.
        _mute = false;
        setGain(_gainBeforeMute);
    }
}

void AOSoundSource::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    // Enabling the source again does not restart it.
    if (!enabled) stop();
}

bool AOSoundSource::play() {
    if (!_enabled) return false;
    if (!attachedToEngine()) return false;
    // Clears any earlier error so that recordError reports only what alSourcePlay produced.
    alGetError();
    alSourcePlay(_sourceId);
    if (recordError()) return true;
    // A failure with no current context is posted so the audio manager can restore the context.
    // The play still returns false.
    if (!alcGetCurrentContext()) AONotificationCenter::defaultCenter().post(kAON_BadAlContext);
    return false;
}

bool AOSoundSource::stop() {
    if (!attachedToEngine()) return false;
    alGetError();
    alSourceStop(_sourceId);
    return recordError();
}

bool AOSoundSource::pause() {
    if (!attachedToEngine()) return false;
    alGetError();
    alSourcePause(_sourceId);
    return recordError();
}

bool AOSoundSource::rewind() {
    if (!attachedToEngine()) return false;
    alGetError();
    alSourceRewind(_sourceId);
    return recordError();
}

bool AOSoundSource::setSoundId(int soundId) {
    if (!attachedToEngine()) return false;
    return _engine->soundSourceAttachToBuffer(this, soundId);
}

float AOSoundSource::durationInSeconds() const {
    // Returns -1 once the engine has detached.
    return _engine ? _engine->bufferDurationInSeconds(_soundId) : -1.0f;
}

}  // namespace tovik
