/*
 * A singleton that gates every new sound on its two switches and on a set of left-out full paths
 * before calling the audio engine, while stop and pause calls go straight through. The switches
 * are read from the user defaults once, in the constructor, and written back by synthesize.
 */
#include "sfx/GameSound.h"

#include "tovik/audio/SimpleAudioEngine.h"
#include "tovik/platform/FileUtils.h"
#include "tovik/platform/UserDefault.h"

namespace {

const char* const kEffectsKey = "soundsystem_key_effects";
const char* const kMusicKey = "soundsystem_key_background";

}  // namespace

GameSound* GameSound::_instance = nullptr;

const std::vector<std::string> GameSound::BirdSounds = {
    "ios/sfx/bird1.mp3", "ios/sfx/bird2.mp3", "ios/sfx/bird3.mp3",
    "ios/sfx/bird4.mp3", "ios/sfx/bird5.mp3", "ios/sfx/bird6.mp3",
    "ios/sfx/bird7.mp3", "ios/sfx/bird8.mp3", "ios/sfx/bird9.mp3",
};

GameSound* GameSound::getInstance() {
    if (_instance == nullptr) _instance = new GameSound();
    return _instance;
}

// The user-default store may be purged and remade by the director, so it is looked up on every
// use rather than kept.
GameSound::GameSound()
    : _effectsEnabled(tovik::UserDefault::getInstance()->getBoolForKey(kEffectsKey, true)),
      _musicEnabled(tovik::UserDefault::getInstance()->getBoolForKey(kMusicKey, true)) {}

void GameSound::setSoundEffectEnabled(bool enabled) {
    _effectsEnabled = enabled;
    // synthesize writes both switches, so the music switch is saved again with the value read at
    // start-up.
    synthesize();
}

void GameSound::synthesize() {
    tovik::UserDefault* store = tovik::UserDefault::getInstance();
    store->setBoolForKey(kEffectsKey, _effectsEnabled);
    store->setBoolForKey(kMusicKey, _musicEnabled);
    store->flush();
}

void GameSound::leaveOut(const std::string& path) {
    // The name is resolved to a full path under the search paths as they are now, and isLeftOut
    // resolves again at play time. A name that later resolves to another file still plays.
    _leftOut.insert(tovik::FileUtils::getInstance()->fullPathForFilename(path));
}

bool GameSound::isLeftOut(const std::string& path) const {
    // The empty test skips the path lookup on every play when nothing has been left out.
    return !_leftOut.empty() && _leftOut.count(tovik::FileUtils::getInstance()->fullPathForFilename(path)) != 0;
}

void GameSound::playBackgroundMusic(const std::string& path, bool loop) {
    if (!_musicEnabled || isLeftOut(path)) return;
    Aurelo::SimpleAudioEngine::getInstance()->playBackgroundMusic(path.c_str(), loop);
}

void GameSound::stopBackgroundMusic(bool releaseData) {
    Aurelo::SimpleAudioEngine::getInstance()->stopBackgroundMusic(releaseData);
}

unsigned int GameSound::playEffect(const std::string& path, bool loop) {
    // A caller that later stops or pauses kEffectNotPlayed still reaches the engine, since those
    // calls are never gated.
    if (!_effectsEnabled || isLeftOut(path)) return kEffectNotPlayed;
    return Aurelo::SimpleAudioEngine::getInstance()->playEffect(path.c_str(), loop, 1.0f, 0.0f, 1.0f);
}

void GameSound::stopEffect(unsigned int id) { Aurelo::SimpleAudioEngine::getInstance()->stopEffect(id); }

void GameSound::pauseEffect(unsigned int id) { Aurelo::SimpleAudioEngine::getInstance()->pauseEffect(id); }
