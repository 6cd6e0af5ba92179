/*
 * Gives the engine one process-wide audio object that passes background-music calls to the audio
 * manager and effect calls to that manager's sound engine. A buffer manager it owns turns effect
 * file paths into loaded buffer ids. sharedEngine builds the object lazily under a mutex. end
 * takes it out under the same mutex, and its destructor ends the audio manager, so the next
 * sharedEngine builds the whole chain afresh. Mute and enabled are cached here so that setting the
 * same value again never reaches the manager.
 */
#include "tovik/audio/linux/SimpleAudioEngine_linux.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "tovik/audio/linux/AOAudioManager.h"
#include "tovik/audio/linux/AOBufferManager.h"
#include "tovik/audio/linux/AOSoundEngine.h"

namespace tovik {

namespace {

std::mutex s_classMutex;
SimpleAudioEngine* s_sharedEngine = nullptr;

}  // namespace

// The lock makes creation happen once even when two threads ask at the same time. The constructor
// runs inside the lock, so its own check sees a consistent pointer.
SimpleAudioEngine* SimpleAudioEngine::sharedEngine() {
    std::lock_guard<std::mutex> lock(s_classMutex);
    if (!s_sharedEngine) s_sharedEngine = new SimpleAudioEngine();
    return s_sharedEngine;
}

// The pointer is cleared under the lock and the object is deleted after the lock is released. A
// second end finds null, and deleting null does nothing.
void SimpleAudioEngine::end() {
    SimpleAudioEngine* engine;
    {
        std::lock_guard<std::mutex> lock(s_classMutex);
        engine = s_sharedEngine;
        s_sharedEngine = nullptr;
    }
    delete engine;
}

SimpleAudioEngine::SimpleAudioEngine() {
    // Only sharedEngine makes one, under the class lock.
    if (s_sharedEngine) {
        std::fprintf(stderr, "Attempted to allocate a second instance of a singleton.\n");
        std::abort();
    }
    // The order is fixed: the sound engine comes from the manager, and the buffer manager is built
    // over that engine.
    _manager = AOAudioManager::sharedManager();
    _soundEngine = _manager->soundEngine();
    _bufferManager = std::make_unique<AOBufferManager>(_soundEngine);
}

SimpleAudioEngine::~SimpleAudioEngine() {
    // The buffer manager refers to the engine the manager owns: it goes first.
    _bufferManager.reset();
    _manager = nullptr;
    _soundEngine = nullptr;
    // Runs last, after nothing here still points into the manager or its engine.
    AOAudioManager::end();
}

void SimpleAudioEngine::preloadBackgroundMusic(const std::string& filePath) { _manager->preloadBackgroundMusic(filePath); }

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath, bool loop) {
    _manager->playBackgroundMusic(filePath, loop);
}

void SimpleAudioEngine::stopBackgroundMusic() { _manager->stopBackgroundMusic(); }
void SimpleAudioEngine::pauseBackgroundMusic() { _manager->pauseBackgroundMusic(); }
void SimpleAudioEngine::resumeBackgroundMusic() { _manager->resumeBackgroundMusic(); }
void SimpleAudioEngine::rewindBackgroundMusic() { _manager->rewindBackgroundMusic(); }
bool SimpleAudioEngine::isBackgroundMusicPlaying() const { return _manager->isBackgroundMusicPlaying(); }
bool SimpleAudioEngine::willPlayBackgroundMusic() const { return _manager->willPlayBackgroundMusic(); }

ALuint SimpleAudioEngine::playEffect(const std::string& filePath, bool loop) {
    return playEffect(filePath, loop, 1.0f, 0.0f, 1.0f);
}

ALuint SimpleAudioEngine::playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain) {
    // An id of -1 means the file could not be loaded into a buffer; the caller then gets
    // AO_SOUND_ID_MUTED instead of a source id.
    const int soundId = _bufferManager->bufferForFile(filePath, true);
    if (soundId == -1) return AO_SOUND_ID_MUTED;
    // Plays in source group 0. The two-argument overload arrives here with pitch 1, pan 0 and gain
    // 1.
    return _soundEngine->playSound(soundId, 0, pitch, pan, gain, loop);
}

void SimpleAudioEngine::stopEffect(ALuint soundId) { _soundEngine->stopSound(soundId); }
void SimpleAudioEngine::pauseEffect(ALuint soundId) { _soundEngine->pauseSound(soundId); }
void SimpleAudioEngine::resumeEffect(ALuint soundId) { _soundEngine->resumeSound(soundId); }
void SimpleAudioEngine::stopAllEffects() { _soundEngine->stopAllSounds(); }
void SimpleAudioEngine::pauseAllEffects() { _soundEngine->pauseAllSounds(); }
void SimpleAudioEngine::resumeAllEffects() { _soundEngine->resumeAllSounds(); }
// The id is discarded: only the side effect of loading the buffer is wanted.
void SimpleAudioEngine::preloadEffect(const std::string& filePath) { _bufferManager->bufferForFile(filePath, true); }
void SimpleAudioEngine::unloadEffect(const std::string& filePath) { _bufferManager->releaseBufferForFile(filePath); }

AOSoundSource* SimpleAudioEngine::soundSourceForFile(const std::string& filePath) {
    const int soundId = _bufferManager->bufferForFile(filePath, true);
    if (soundId == -1) return nullptr;
    return _soundEngine->soundSourceForSound(soundId, 0);
}

void SimpleAudioEngine::setMute(bool mute) {
    // Skipping an unchanged value keeps repeated calls from reaching the manager.
    if (mute == _mute) return;
    _mute = mute;
    _manager->setMute(mute);
}

void SimpleAudioEngine::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    _manager->setEnabled(enabled);
}

float SimpleAudioEngine::backgroundMusicVolume() const { return _manager->backgroundMusic()->volume(); }
// A NaN volume is no volume: both setters ignore it and keep the one they had, muted or not.
void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    if (std::isnan(volume)) return;
    _manager->backgroundMusic()->setVolume(volume);
}
// The effects volume is the sound engine's master gain, so it scales every effect source at once.
float SimpleAudioEngine::effectsVolume() const { return _soundEngine->masterGain(); }
void SimpleAudioEngine::setEffectsVolume(float volume) {
    if (std::isnan(volume)) return;
    _soundEngine->setMasterGain(volume);
}

}  // namespace tovik
