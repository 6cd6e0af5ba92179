#pragma once
// The audio engine: background music (one long track at a time, streamed) and sound effects
// (short sounds decoded once into OpenAL buffers and played on a pool of sources).
//
// The game reaches all audio through this facade. Every file name is resolved to a full path,
// then the call goes to the platform layer (tovik/audio/linux): its SimpleAudioEngine singleton
// holds the AOAudioManager (audio session, music channels, the AOSoundEngine for effects) and an
// AOBufferManager mapping full paths to effect sound ids, so two names of one file share one
// buffer. Effects are decoded when first played or preloaded. Music and effects are independent:
// stopping music never touches effects.
//
// An effect id is the OpenAL source that plays it, or one of two sentinels: 0x0FEEDBAB nothing
// was played (effects disabled or muted group, no device, the file could not be loaded) and
// 0x0FEEDFAC no source could play it. Callers compare against both.
//
// The platform layer also offers finer control, which the game does not use: sound source
// objects that reserve one source for one sound (AOSoundSource), property modifiers that fade a
// source's gain, pan or pitch, the engine's master gain or a music channel's volume over time
// (AOPropertyModifier and its faders), groups that mute and enable several targets together,
// and loading of effect buffers and creation of the audio manager on operation-queue threads,
// whose completion is reported on the main thread.

namespace Aurelo {

class SimpleAudioEngine {
public:
    // Made on first use and never destroyed.
    static SimpleAudioEngine* getInstance();

    virtual ~SimpleAudioEngine();

    virtual void preloadBackgroundMusic(const char* filePath);
    virtual void playBackgroundMusic(const char* filePath, bool loop = false);
    // The flag is accepted and ignored: the music's data stays loaded.
    virtual void stopBackgroundMusic(bool releaseData = false);
    virtual void pauseBackgroundMusic();
    virtual void resumeBackgroundMusic();
    virtual void rewindBackgroundMusic();
    virtual bool willPlayBackgroundMusic();
    virtual bool isBackgroundMusicPlaying();
    virtual float getBackgroundMusicVolume();
    // Clamped to [0, 1].
    virtual void setBackgroundMusicVolume(float volume);
    virtual float getEffectsVolume();
    // Clamped to [0, 1].
    virtual void setEffectsVolume(float volume);
    virtual unsigned int playEffect(const char* filePath, bool loop = false, float pitch = 1.0f,
                                    float pan = 0.0f, float gain = 1.0f);
    virtual void pauseEffect(unsigned int soundId);
    virtual void pauseAllEffects();
    virtual void resumeEffect(unsigned int soundId);
    virtual void resumeAllEffects();
    virtual void stopEffect(unsigned int soundId);
    virtual void stopAllEffects();
    virtual void preloadEffect(const char* filePath);
    virtual void unloadEffect(const char* filePath);

protected:
    SimpleAudioEngine() = default;
};

}  // namespace Aurelo
