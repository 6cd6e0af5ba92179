#pragma once
// Plays one long audio file (the background music) by streaming: a thread of its own decodes the
// file with libsndfile into a short queue of OpenAL buffers. The player has its own OpenAL
// context on the sound engine's device, current on the streaming thread only (and briefly on the
// calling thread inside each call), so the effects' listener gain and mute never reach music.
//
// Calls come from the main thread; the streaming thread only refills the queue and notices the
// end. The "finished" report is posted to the main run loop and reaches the delegate there, never
// after the player is gone. Loops: -1 forever, 0 once, n: n more times.

#include <AL/al.h>
#include <AL/alc.h>
#include <sndfile.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "tovik/base/BackgroundThread.h"

namespace tovik {

class AOMusicPlayer;

class AOMusicPlayerDelegate {
public:
    virtual ~AOMusicPlayerDelegate() = default;
    virtual void audioPlayerDidFinishPlaying(AOMusicPlayer* player, bool successfully) = 0;
    // Told only for a player that was playing when the audio session was interrupted; the
    // interruption has paused it.
    virtual void audioPlayerBeginInterruption(AOMusicPlayer*) {}
    virtual void audioPlayerEndInterruption(AOMusicPlayer*) {}
};

class AOMusicPlayer {
public:
    static constexpr int kBufferCount = 4;
    static constexpr int kFramesPerBuffer = 8192;

    // Null when the file cannot be decoded (1 or 2 channels) or no context can be made.
    static std::unique_ptr<AOMusicPlayer> create(const std::string& path, ALCdevice* device);
    ~AOMusicPlayer();
    AOMusicPlayer(const AOMusicPlayer&) = delete;
    AOMusicPlayer& operator=(const AOMusicPlayer&) = delete;

    // Decodes the first buffers ahead of `play`.
    bool prepareToPlay();
    bool play();
    void pause();
    // Stops and lets the buffers go; the position is kept for the next `play`.
    void stop();
    bool isPlaying() const;

    double currentTime() const;
    void setCurrentTime(double seconds);
    double duration() const;
    float volume() const;
    void setVolume(float volume);
    long long numberOfLoops() const;
    void setNumberOfLoops(long long loops);
    void setDelegate(AOMusicPlayerDelegate* delegate);
    const std::string& path() const { return _path; }

private:
    struct Queued {
        ALuint buffer;
        sf_count_t start;
        sf_count_t frames;
    };

    AOMusicPlayer() = default;
    void streamMain();
    void service();
    void prime();
    void flushQueue();
    bool fillAndQueue(ALuint buffer);
    sf_count_t currentFrame() const;
    void finish();
    void onInterruption(bool began);

    std::string _path;
    SNDFILE* _file = nullptr;
    SF_INFO _info{};
    ALenum _format = 0;
    ALCdevice* _device = nullptr;
    ALCcontext* _context = nullptr;
    ALuint _source = 0;
    ALuint _buffers[kBufferCount] = {};

    // Everything below is shared with the streaming thread and guarded by _mutex.
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    BackgroundThread _thread;
    bool _quit = false;
    bool _playing = false;
    bool _primed = false;
    bool _endOfData = false;
    bool _interruptedWhilePlaying = false;
    sf_count_t _storedPosition = 0;
    sf_count_t _decodePosition = 0;
    long long _numberOfLoops = 0;
    long long _loopsLeft = 0;
    float _volume = 1.0f;
    // Buffers in the order they are queued on the source, and those free to be filled.
    Queued _queue[kBufferCount] = {};
    int _queuedCount = 0;
    ALuint _freeBuffers[kBufferCount] = {};
    int _freeCount = 0;
    std::vector<short> _decoded;
    AOMusicPlayerDelegate* _delegate = nullptr;
    // Reset when the player goes, so that reports still queued for the main thread are dropped.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace tovik
