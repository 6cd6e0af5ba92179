#pragma once
// The platform half of the audio facade: a process-wide singleton over the audio manager, its
// sound-effect engine and a buffer manager for effect files. Paths reaching it are full paths.

#include <AL/al.h>

#include <memory>
#include <string>

namespace tovik {

class AOAudioManager;
class AOBufferManager;
class AOSoundEngine;
class AOSoundSource;

class SimpleAudioEngine {
public:
    static SimpleAudioEngine* sharedEngine();
    // Lets the singleton and the audio manager go; the next sharedEngine() starts afresh.
    static void end();

    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop = true);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    bool willPlayBackgroundMusic() const;

    ALuint playEffect(const std::string& filePath, bool loop);
    ALuint playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain);
    void stopEffect(ALuint soundId);
    void pauseEffect(ALuint soundId);
    void resumeEffect(ALuint soundId);
    void stopAllEffects();
    void pauseAllEffects();
    void resumeAllEffects();
    void preloadEffect(const std::string& filePath);
    void unloadEffect(const std::string& filePath);
    // A source of group 0 reserved for the file (loaded as for an effect), autoreleased; null
    // when the file cannot be loaded or no source is free.
    AOSoundSource* soundSourceForFile(const std::string& filePath);

    void setMute(bool mute);
    bool mute() const { return _mute; }
    void setEnabled(bool enabled);
    bool enabled() const { return _enabled; }
    float backgroundMusicVolume() const;
    void setBackgroundMusicVolume(float volume);
    float effectsVolume() const;
    void setEffectsVolume(float volume);

    AOAudioManager* audioManager() const { return _manager; }
    AOSoundEngine* soundEngine() const { return _soundEngine; }
    AOBufferManager* bufferManager() const { return _bufferManager.get(); }

private:
    SimpleAudioEngine();
    ~SimpleAudioEngine();

    AOAudioManager* _manager;
    AOSoundEngine* _soundEngine;
    std::unique_ptr<AOBufferManager> _bufferManager;
    bool _mute = false;
    bool _enabled = true;
};

}  // namespace tovik
