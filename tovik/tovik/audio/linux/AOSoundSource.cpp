#include "tovik/audio/linux/AOSoundSource.h"

#include <AL/alc.h>

#include "tovik/audio/linux/AONotificationCenter.h"
#include "tovik/audio/linux/AOSoundEngine.h"

namespace tovik {

AOSoundSource::AOSoundSource(ALuint sourceId, int sourceIndex, AOSoundEngine* engine)
    : _sourceId(sourceId), _sourceIndex(sourceIndex), _engine(engine) {
    _gainBeforeMute = gain();
}

AOSoundSource::~AOSoundSource() {
    if (_engine) _engine->soundSourcePreRelease(this);
}

bool AOSoundSource::recordError() {
    _lastError = alGetError();
    return _lastError == AL_NO_ERROR;
}

// Once the engine is gone its source name may belong to someone else: nothing is touched.
#define AO_REQUIRE_ENGINE(failure)              \
    if (!_engine) {                             \
        _lastError = AL_INVALID_OPERATION;      \
        return failure;                         \
    }

void AOSoundSource::setPitch(float pitch) {
    AO_REQUIRE_ENGINE()
    alSourcef(_sourceId, AL_PITCH, pitch);
    recordError();
}

float AOSoundSource::pitch() {
    AO_REQUIRE_ENGINE(0.0f)
    ALfloat pitch = 0.0f;
    alGetSourcef(_sourceId, AL_PITCH, &pitch);
    recordError();
    return pitch;
}

void AOSoundSource::setPan(float pan) {
    AO_REQUIRE_ENGINE()
    alSource3f(_sourceId, AL_POSITION, pan, 0.0f, 0.0f);
    recordError();
}

float AOSoundSource::pan() {
    AO_REQUIRE_ENGINE(0.0f)
    ALfloat x = 0.0f, y = 0.0f, z = 0.0f;
    alGetSource3f(_sourceId, AL_POSITION, &x, &y, &z);
    recordError();
    return x;
}

void AOSoundSource::setLooping(bool looping) {
    AO_REQUIRE_ENGINE()
    alSourcei(_sourceId, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    recordError();
}

bool AOSoundSource::looping() {
    AO_REQUIRE_ENGINE(false)
    ALint looping = AL_FALSE;
    alGetSourcei(_sourceId, AL_LOOPING, &looping);
    recordError();
    return looping == AL_TRUE;
}

void AOSoundSource::setGain(float gain) {
    if (_mute) {
        _gainBeforeMute = gain;
        return;
    }
    AO_REQUIRE_ENGINE()
    alSourcef(_sourceId, AL_GAIN, gain);
    recordError();
}

float AOSoundSource::gain() {
    if (_mute) return _gainBeforeMute;
    AO_REQUIRE_ENGINE(0.0f)
    ALfloat gain = 0.0f;
    alGetSourcef(_sourceId, AL_GAIN, &gain);
    recordError();
    return gain;
}

bool AOSoundSource::isPlaying() {
    AO_REQUIRE_ENGINE(false)
    ALint state = AL_INITIAL;
    alGetSourcei(_sourceId, AL_SOURCE_STATE, &state);
    recordError();
    return state == AL_PLAYING;
}

void AOSoundSource::setMute(bool mute) {
    if (mute == _mute) return;
    if (mute) {
        _gainBeforeMute = gain();
        setGain(0.0f);
        _mute = true;
    } else {
        _mute = false;
        setGain(_gainBeforeMute);
    }
}

void AOSoundSource::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    if (!enabled) stop();
}

bool AOSoundSource::play() {
    if (!_enabled) return false;
    AO_REQUIRE_ENGINE(false)
    alGetError();
    alSourcePlay(_sourceId);
    if (recordError()) return true;
    if (!alcGetCurrentContext()) AONotificationCenter::defaultCenter().post(kAON_BadAlContext);
    return false;
}

bool AOSoundSource::stop() {
    AO_REQUIRE_ENGINE(false)
    alGetError();
    alSourceStop(_sourceId);
    return recordError();
}

bool AOSoundSource::pause() {
    AO_REQUIRE_ENGINE(false)
    alGetError();
    alSourcePause(_sourceId);
    return recordError();
}

bool AOSoundSource::rewind() {
    AO_REQUIRE_ENGINE(false)
    alGetError();
    alSourceRewind(_sourceId);
    return recordError();
}

bool AOSoundSource::setSoundId(int soundId) {
    AO_REQUIRE_ENGINE(false)
    return _engine->soundSourceAttachToBuffer(this, soundId);
}

float AOSoundSource::durationInSeconds() const {
    return _engine ? _engine->bufferDurationInSeconds(_soundId) : -1.0f;
}

#undef AO_REQUIRE_ENGINE

}  // namespace tovik
