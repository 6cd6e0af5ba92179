#pragma once
// One long-audio channel of the audio manager (channel 0 is the background music): a file
// played by an AOMusicPlayer, with the channel's own volume, mute and enable switches and the
// flags the manager's life-cycle handling reads.

#include <AL/alc.h>

#include <memory>
#include <string>

#include "tovik/audio/linux/AOAudioInterruptTarget.h"
#include "tovik/audio/linux/AOMusicPlayer.h"

namespace tovik {

class AOLongAudioSource;

class AOLongAudioSourceDelegate {
public:
    virtual ~AOLongAudioSourceDelegate() = default;
    virtual void cdAudioSourceDidFinishPlaying(AOLongAudioSource*) {}
    virtual void cdAudioSourceFileDidChange(AOLongAudioSource*) {}
};

class AOLongAudioSource : public AOMusicPlayerDelegate, public AOAudioInterruptTarget {
public:
    // Players play on `device` (the sound engine's); with none, loading leaves no player.
    explicit AOLongAudioSource(ALCdevice* device);
    ~AOLongAudioSource() override;

    // The same file again restarts it from the beginning; another file replaces the player.
    void load(const std::string& path);
    void play();
    void stop();
    void pause();
    void rewind();
    void resume();
    bool isPlaying() const;

    void setVolume(float volume);
    float volume() const { return _volume; }
    void setMute(bool mute) override;
    bool mute() const override { return _mute; }
    void setEnabled(bool enabled) override;
    bool enabled() const override { return _enabled; }
    void setNumberOfLoops(long long loops);
    long long numberOfLoops() const { return _numberOfLoops; }

    AOMusicPlayer* audioSourcePlayer() const { return _player.get(); }
    const std::string& audioSourceFilePath() const { return _filePath; }
    AOLongAudioSourceDelegate* delegate() const { return _delegate; }
    void setDelegate(AOLongAudioSourceDelegate* delegate) { _delegate = delegate; }
    bool backgroundMusic() const { return _backgroundMusic; }
    void setBackgroundMusic(bool backgroundMusic) { _backgroundMusic = backgroundMusic; }
    bool paused() const { return _paused; }
    bool stopped() const { return _stopped; }
    bool isLoaded() const { return _state == 1; }

    // Set by the manager when the application resigns while this channel plays.
    bool systemPaused = false;
    double systemPauseLocation = 0.0;

    // AOMusicPlayerDelegate
    void audioPlayerDidFinishPlaying(AOMusicPlayer* player, bool successfully) override;
    void audioPlayerBeginInterruption(AOMusicPlayer* player) override;
    void audioPlayerEndInterruption(AOMusicPlayer* player) override;

private:
    ALCdevice* _device;
    std::unique_ptr<AOMusicPlayer> _player;
    std::string _filePath;
    long long _numberOfLoops = 0;
    float _volume = 1.0f;
    AOLongAudioSourceDelegate* _delegate = nullptr;
    bool _mute = false;
    bool _enabled = true;
    bool _backgroundMusic = false;
    bool _paused = false;
    bool _stopped = false;
    // 0 nothing loaded, 1 loaded (with or without a working player).
    int _state = 0;
};

}  // namespace tovik
