// The audio facade on the Linux platform layer: every call goes to the platform singleton, with
// file names resolved to full paths first.
#include "tovik/audio/SimpleAudioEngine.h"
#include "tovik/platform/FileUtils.h"

#include <string>

#include "tovik/audio/linux/SimpleAudioEngine_linux.h"

namespace Aurelo {

namespace {

// The facade singleton, created on the first getInstance call.
SimpleAudioEngine* s_pEngine = nullptr;

// The engine's file lookup turns a name into a full path through the search paths.
std::string fullPathForFilename(const char* filePath) {
    // A null name becomes an empty string, and that empty string is what the platform receives.
    return filePath ? tovik::FileUtils::getInstance()->fullPathForFilename(filePath) : std::string();
}

// This is the Linux platform singleton in namespace tovik, a different class from the Aurelo
// facade of the same name.
tovik::SimpleAudioEngine* platform() { return tovik::SimpleAudioEngine::sharedEngine(); }

// NaN compares false both ways and passes on as it is: the platform refuses it.
float clampVolume(float volume) {
    // For example, 1.5 becomes 1, -0.2 becomes 0, and 0.4 passes through unchanged.
    if (volume >= 1.0f) return 1.0f;
    if (volume <= 0.0f) return 0.0f;
    return volume;
}

}  // namespace

SimpleAudioEngine* SimpleAudioEngine::getInstance() {
    // Creates the facade on the first call; later calls return the same object.
    if (!s_pEngine) s_pEngine = new SimpleAudioEngine();
    return s_pEngine;
}

SimpleAudioEngine::~SimpleAudioEngine() = default;

void SimpleAudioEngine::preloadBackgroundMusic(const char* filePath) {
    // Resolved the same way as playBackgroundMusic, so a name reaches the platform as the same
    // full path in both calls.
    platform()->preloadBackgroundMusic(fullPathForFilename(filePath));
}

void SimpleAudioEngine::playBackgroundMusic(const char* filePath, bool loop) {
    platform()->playBackgroundMusic(fullPathForFilename(filePath), loop);
}

// The bool argument is ignored, because the platform's stop takes no argument.
void SimpleAudioEngine::stopBackgroundMusic(bool) { platform()->stopBackgroundMusic(); }
void SimpleAudioEngine::pauseBackgroundMusic() { platform()->pauseBackgroundMusic(); }
void SimpleAudioEngine::resumeBackgroundMusic() { platform()->resumeBackgroundMusic(); }
void SimpleAudioEngine::rewindBackgroundMusic() { platform()->rewindBackgroundMusic(); }
bool SimpleAudioEngine::willPlayBackgroundMusic() { return platform()->willPlayBackgroundMusic(); }
bool SimpleAudioEngine::isBackgroundMusicPlaying() { return platform()->isBackgroundMusicPlaying(); }
// The getters pass the platform's value through as it is; only the setters clamp.
float SimpleAudioEngine::getBackgroundMusicVolume() { return platform()->backgroundMusicVolume(); }
void SimpleAudioEngine::setBackgroundMusicVolume(float volume) { platform()->setBackgroundMusicVolume(clampVolume(volume)); }
float SimpleAudioEngine::getEffectsVolume() { return platform()->effectsVolume(); }
void SimpleAudioEngine::setEffectsVolume(float volume) { platform()->setEffectsVolume(clampVolume(volume)); }

// The returned id may be one of the engine's sentinels (AO_SOUND_ID_MUTED, AO_SOUND_ID_NO_SOURCE)
// rather than a playing source. Callers pass it back to pause, resume or stop unchanged.
unsigned int SimpleAudioEngine::playEffect(const char* filePath, bool loop, float pitch, float pan, float gain) {
    return platform()->playEffect(fullPathForFilename(filePath), loop, pitch, pan, gain);
}

void SimpleAudioEngine::pauseEffect(unsigned int soundId) { platform()->pauseEffect(soundId); }
void SimpleAudioEngine::pauseAllEffects() { platform()->pauseAllEffects(); }
void SimpleAudioEngine::resumeEffect(unsigned int soundId) { platform()->resumeEffect(soundId); }
void SimpleAudioEngine::resumeAllEffects() { platform()->resumeAllEffects(); }
void SimpleAudioEngine::stopEffect(unsigned int soundId) { platform()->stopEffect(soundId); }
void SimpleAudioEngine::stopAllEffects() { platform()->stopAllEffects(); }
void SimpleAudioEngine::preloadEffect(const char* filePath) { platform()->preloadEffect(fullPathForFilename(filePath)); }
// Resolved the same way as preloadEffect and playEffect, so a name reaches the platform as the
// same full path in all three calls.
void SimpleAudioEngine::unloadEffect(const char* filePath) { platform()->unloadEffect(fullPathForFilename(filePath)); }

}  // namespace Aurelo
