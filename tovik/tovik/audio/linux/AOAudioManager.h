#pragma once
// The process-wide owner of all audio output: it picks the audio session's category from its
// mode, owns the sound-effect engine and the two long-audio channels (channel 0 is the
// background music), follows interruptions of the audio session (re-activating it with retries
// and restoring the effects' OpenAL context) and the application's resign/become-active cycle,
// and hands mute and enable switches to the engine and both channels.

#include <functional>
#include <memory>
#include <string>

#include "tovik/audio/linux/AOAudioSession.h"
#include "tovik/audio/linux/AOLongAudioSource.h"
#include "tovik/audio/linux/AOSoundEngine.h"

namespace tovik {

extern const char* const kAON_AudioManagerInitialised;

class AOAudioManager : public AOAudioSessionDelegate, public AOLongAudioSourceDelegate {
public:
    // Modes: 0 ambient, 1 solo ambient, 3 playback, 4 play and record; 2 (and anything else):
    // ambient when other audio is playing, in which case background music is not played,
    // otherwise solo ambient.
    enum Mode { ModeFxOnly = 0, ModeFxPlusMusic = 1, ModeFxPlusMusicIfNoOtherAudio = 2,
                ModeMediaPlayback = 3, ModeMediaPlayAndRecord = 4 };
    // What resigning active does to the channels: 0 nothing, 1 stop them and resume those that
    // were playing on becoming active, 2 stop them.
    enum ResignBehavior { ResignDoNothing = 0, ResignStopPlay = 1, ResignStop = 2 };
    // 0 not created, 1 being created asynchronously, 2 created.
    enum State { StateUninitialised = 0, StateInitialising = 1, StateInitialised = 2 };
    static constexpr int kChannelCount = 2;
    static constexpr int kInterruptionRetries = 10;
    static constexpr double kInterruptionRetrySeconds = 0.5;

    // Created on first use in the configured mode (0 when never configured); posts
    // kAON_AudioManagerInitialised when made.
    static AOAudioManager* sharedManager();
    // The manager if it exists; never creates it.
    static AOAudioManager* existingManager();
    static void configure(int mode);
    static int sharedManagerState();
    // Creates the manager in `mode` on an operation queue (AOAsynchInitialiser); nothing unless
    // the state is 0. kAON_AudioManagerInitialised then arrives on the main thread.
    static void initAsynchronously(int mode);
    static void end();

    void setMode(int mode);
    int mode() const { return _mode; }
    bool audioSessionSetCategory(const std::string& category);
    bool audioSessionSetActive(bool active);
    bool audioSessionActive() const { return _audioSessionActive; }
    bool isOtherAudioPlaying() const;
    bool isDeviceMuted() const;

    AOLongAudioSource* audioSourceForChannel(int channel) const;
    AOLongAudioSource* audioSourceLoad(const std::string& path, int channel);

    void preloadBackgroundMusic(const std::string& path);
    void playBackgroundMusic(const std::string& path, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    bool willPlayBackgroundMusic() const { return _willPlayBackgroundMusic; }
    AOLongAudioSource* backgroundMusic() const { return _backgroundMusic; }
    AOSoundEngine* soundEngine() const { return _soundEngine.get(); }
    void setBackgroundMusicCompletionListener(std::function<void()> listener);

    void setMute(bool mute);
    bool mute() const { return _mute; }
    void setEnabled(bool enabled);
    bool enabled() const { return _enabled; }
    void setResignBehavior(int behavior, bool autoHandle);
    int resignBehavior() const { return _resignBehavior; }
    bool resigned() const { return _resigned; }
    bool interrupted() const { return _interrupted; }

    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationWillTerminate();

    // AOAudioSessionDelegate
    void beginInterruption() override;
    void endInterruption() override;
    void audioSessionInterrupted();
    void audioSessionResumed();
    void badAlContextHandler();

    // AOLongAudioSourceDelegate (the background-music channel)
    void cdAudioSourceDidFinishPlaying(AOLongAudioSource* source) override;

private:
    friend class AOAsynchInitialiser;
    // The manager, made when missing; its notification is posted on this thread, or handed to
    // the main thread.
    static AOAudioManager* createSharedManager(bool notifyOnMainThread);
    explicit AOAudioManager(int mode);
    ~AOAudioManager() override;

    std::unique_ptr<AOSoundEngine> _soundEngine;
    std::unique_ptr<AOLongAudioSource> _channels[kChannelCount];
    AOLongAudioSource* _backgroundMusic = nullptr;
    std::string _audioSessionCategory;
    int _mode = 0;
    std::function<void()> _backgroundMusicCompletionListener;
    bool _willPlayBackgroundMusic = false;
    bool _mute = false;
    bool _resigned = false;
    bool _interrupted = false;
    bool _audioSessionActive = false;
    bool _enabled = true;
    bool _observingApplicationEvents = false;
    int _resignBehavior = ResignDoNothing;
};

}  // namespace tovik
