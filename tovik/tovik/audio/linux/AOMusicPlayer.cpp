/*
 * Streams one sound file into an OpenAL source on the player's own context, decoding with
 * libsndfile into kBufferCount buffers. A thread started by create wakes every kServiceInterval
 * while playing to take back processed buffers, refill them and restart the source if it ran dry;
 * public calls take the same mutex and make the player's context current for their own OpenAL
 * calls. Each queued buffer remembers the frame it starts at, so the source's sample offset maps
 * back to a file position. At the end of data the thread resets to the start and reports
 * completion to the delegate through the main run loop.
 */
#include "tovik/audio/linux/AOMusicPlayer.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>

#include "tovik/audio/linux/AOAudioSession.h"
#include "tovik/platform/FileUtils.h"
#include "tovik/platform/linux/RegularFile.h"
#include "tovik/platform/linux/RunLoop.h"
#include "tovik/audio/linux/AOOutputDevice.h"

namespace tovik {

namespace {

// How often the streaming thread looks at the queue while playing: well inside the time one
// buffer lasts (8192 frames: 186 ms at 44.1 kHz; the queue holds four), so the queue never runs
// dry, and seldom enough that the waking itself costs little (0.4% of a core, against 1.6% at
// 10 ms).
constexpr auto kServiceInterval = std::chrono::milliseconds(25);

// Makes `context` current on the calling thread for the life of the scope, then puts back
// whatever was current on this thread before.
class ContextScope {
public:
    // Saves the thread's current context first, so scopes can nest and the caller's own context
    // comes back.
    explicit ContextScope(ALCcontext* context) : _previous(alcGetThreadContext()) {
        alcSetThreadContext(context);
    }
    ~ContextScope() { alcSetThreadContext(_previous); }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    ALCcontext* _previous;
};

}  // namespace

std::unique_ptr<AOMusicPlayer> AOMusicPlayer::create(const std::string& path, ALCdevice* device) {
    // Without a device no context can be made, so no player is returned.
    if (!device) return nullptr;
    std::unique_ptr<AOMusicPlayer> player(new AOMusicPlayer());
    player->_path = path;
    // Opened here, without waiting on a FIFO, and handed to the decoder, which closes it. Though
    // streamed, music is a resource like any other: one longer than the cap is refused by name.
    const int descriptor = RegularFile::openForReading(path, FileUtils::kMaxFileSize, nullptr);
    if (descriptor < 0) return nullptr;
    player->_file = sf_open_fd(descriptor, SFM_READ, &player->_info, SF_TRUE);
    const SF_INFO& info = player->_info;
    // Only mono and stereo 16-bit formats are used, so other channel counts are refused, as are
    // sample rates outside 1 kHz to 384 kHz and files with no frames.
    if (!player->_file || info.channels < 1 || info.channels > 2 || info.samplerate < 1000 ||
        info.samplerate > 384000 || info.frames <= 0) {
        return nullptr;
    }
    player->_format = info.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    player->_device = device;
    player->_context = alcCreateContext(device, AOOutputDevice::contextAttributes());
    if (!player->_context) return nullptr;
    {
        ContextScope scope(player->_context);
        // Clears any earlier error, so the check below sees only the source and buffer generation.
        alGetError();
        alGenSources(1, &player->_source);
        alGenBuffers(kBufferCount, player->_buffers);
        if (alGetError() != AL_NO_ERROR) return nullptr;
        // Music is not placed in space: it sits on the listener.
        alSourcei(player->_source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(player->_source, AL_ROLLOFF_FACTOR, 0.0f);
    }
    for (int i = 0; i < kBufferCount; ++i) player->_freeBuffers[i] = player->_buffers[i];
    player->_freeCount = kBufferCount;
    // One buffer of interleaved samples: 8192 frames × 2 channels = 16384 shorts for stereo.
    player->_decoded.resize(size_t(kFramesPerBuffer) * size_t(info.channels));

    AOMusicPlayer* raw = player.get();
    // The observer and thread hold the raw pointer; the destructor removes and joins them before
    // releasing anything they use.
    AOAudioSession::sharedInstance().addInterruptionObserver(raw, [raw](bool began) { raw->onInterruption(began); });
    player->_thread.start(
        "music stream", [raw](const std::atomic<bool>&) { raw->streamMain(); },
        [raw] {
            {
                std::lock_guard<std::mutex> lock(raw->_mutex);
                raw->_quit = true;
            }
            raw->_wake.notify_all();
        });
    return player;
}

AOMusicPlayer::~AOMusicPlayer() {
    AOAudioSession::sharedInstance().removeInterruptionObserver(this);
    // Joined before the OpenAL objects go, since the streaming thread uses the source and buffers.
    _thread.stopAndJoin();
    // Expires the weak pointer held by any completion report still queued on the main run loop, so
    // that report returns without touching this object.
    _alive.reset();
    if (_context) {
        {
            ContextScope scope(_context);
            if (_source) {
                alSourceStop(_source);
                // Buffers are detached from the source first, since queued buffers can't be
                // deleted.
                alSourcei(_source, AL_BUFFER, 0);
                alDeleteSources(1, &_source);
            }
            alDeleteBuffers(kBufferCount, _buffers);
            alGetError();
        }
        alcDestroyContext(_context);
    }
    if (_file) sf_close(_file);
}

void AOMusicPlayer::streamMain() {
    pthread_setname_np(pthread_self(), "ao-music");
    alcSetThreadContext(_context);
    // The thread holds _mutex except while waiting, so service never overlaps a public call.
    std::unique_lock<std::mutex> lock(_mutex);
    while (!_quit) {
        if (_playing) {
            service();
            // Woken early by play, setCurrentTime, setNumberOfLoops or the stop function; a
            // spurious wakeup just services again.
            _wake.wait_for(lock, kServiceInterval);
        } else {
            _wake.wait(lock);
        }
    }
    alcSetThreadContext(nullptr);
}

// Streaming thread, with _mutex held and the player's context current.
void AOMusicPlayer::service() {
    ALint processed = 0;
    alGetSourcei(_source, AL_BUFFERS_PROCESSED, &processed);
    // Processed buffers leave the source in queue order, so the front entry of _queue is dropped
    // for each.
    for (; processed > 0 && _queuedCount > 0; --processed) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(_source, 1, &buffer);
        std::copy(_queue + 1, _queue + _queuedCount, _queue);
        --_queuedCount;
        _freeBuffers[_freeCount++] = buffer;
    }
    while (_freeCount > 0 && fillAndQueue(_freeBuffers[_freeCount - 1])) --_freeCount;

    ALint state = AL_INITIAL;
    alGetSourcei(_source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) return;
    if (_queuedCount > 0) {
        // The queue ran dry before it was refilled: go on from where it stopped.
        alSourcePlay(_source);
    } else if (_endOfData) {
        finish();
    }
    alGetError();
}

bool AOMusicPlayer::fillAndQueue(ALuint buffer) {
    if (_endOfData) return false;
    sf_count_t got = sf_readf_short(_file, _decoded.data(), kFramesPerBuffer);
    // Rewinds only when this pass decoded something, so a file that reads nothing can't loop
    // forever; a negative _loopsLeft never counts down and loops without end.
    if (got <= 0 && _loopsLeft != 0 && _decodePosition > 0) {
        // A buffer never spans the loop point, so positions stay simple to report.
        if (_loopsLeft > 0) --_loopsLeft;
        sf_seek(_file, 0, SEEK_SET);
        _decodePosition = 0;
        got = sf_readf_short(_file, _decoded.data(), kFramesPerBuffer);
    }
    if (got <= 0) {
        _endOfData = true;
        return false;
    }
    // 8192 frames of stereo make 8192 × 2 × 2 = 32768 bytes.
    const ALsizei bytes = ALsizei(got * _info.channels * ALsizei(sizeof(short)));
    alBufferData(buffer, _format, _decoded.data(), bytes, _info.samplerate);
    alSourceQueueBuffers(_source, 1, &buffer);
    if (alGetError() != AL_NO_ERROR) {
        _endOfData = true;
        return false;
    }
    _queue[_queuedCount++] = {buffer, _decodePosition, got};
    _decodePosition += got;
    return true;
}

// With _mutex held and the context current.
void AOMusicPlayer::flushQueue() {
    alSourceStop(_source);
    alSourcei(_source, AL_BUFFER, 0);
    alGetError();
    _queuedCount = 0;
    for (int i = 0; i < kBufferCount; ++i) _freeBuffers[i] = _buffers[i];
    _freeCount = kBufferCount;
}

// With _mutex held and the context current.
void AOMusicPlayer::prime() {
    flushQueue();
    // When the stored position can't be reached, sf_seek fails and playback starts from frame 0.
    _decodePosition = sf_seek(_file, _storedPosition, SEEK_SET);
    if (_decodePosition < 0) _decodePosition = sf_seek(_file, 0, SEEK_SET);
    _endOfData = false;
    // Each priming restores the full loop count.
    _loopsLeft = _numberOfLoops;
    while (_freeCount > 0 && fillAndQueue(_freeBuffers[_freeCount - 1])) --_freeCount;
    _primed = true;
}

// With _mutex held and the context current.
sf_count_t AOMusicPlayer::currentFrame() const {
    // Before priming, or with nothing queued, the position is the stored one set by stop,
    // setCurrentTime or finish.
    if (!_primed || _queuedCount == 0) return _storedPosition;
    ALint offset = 0;
    alGetSourcei(_source, AL_SAMPLE_OFFSET, &offset);
    sf_count_t remaining = offset;
    for (int i = 0; i < _queuedCount; ++i) {
        // Entries starting at 44100 and 52292 with 8192 frames each, at an offset of 10000: 10000
        // passes the first entry, leaving 1808, so the frame is 52292 + 1808 = 54100.
        if (remaining < _queue[i].frames) return _queue[i].start + remaining;
        remaining -= _queue[i].frames;
    }
    // An offset past every entry reports the end of the last one.
    return _queue[_queuedCount - 1].start + _queue[_queuedCount - 1].frames;
}

// Streaming thread, with _mutex held.
void AOMusicPlayer::finish() {
    _playing = false;
    _primed = false;
    _storedPosition = 0;
    flushQueue();
    std::weak_ptr<bool> alive = _alive;
    // Posted rather than called, because the thread holds _mutex and the delegate may call back
    // into the player.
    RunLoop::getMain()->post([alive, this] {
        if (alive.expired()) return;
        AOMusicPlayerDelegate* delegate;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            delegate = _delegate;
        }
        if (delegate) delegate->audioPlayerDidFinishPlaying(this, true);
    });
}

bool AOMusicPlayer::prepareToPlay() {
    std::lock_guard<std::mutex> lock(_mutex);
    ContextScope scope(_context);
    // Decodes the first buffers now so play starts without a decode delay; true when anything was
    // queued.
    if (!_primed) prime();
    return _queuedCount > 0;
}

bool AOMusicPlayer::play() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        ContextScope scope(_context);
        if (!_primed) prime();
        // Nothing could be decoded from the stored position: the call fails and the thread is not
        // woken.
        if (_queuedCount == 0) return false;
        alSourcef(_source, AL_GAIN, _volume);
        alSourcePlay(_source);
        alGetError();
        _playing = true;
    }
    _wake.notify_all();
    return true;
}

void AOMusicPlayer::pause() {
    std::lock_guard<std::mutex> lock(_mutex);
    ContextScope scope(_context);
    // The queue and source position are kept, so play resumes in place; the thread stops servicing
    // once _playing is false.
    alSourcePause(_source);
    alGetError();
    _playing = false;
}

void AOMusicPlayer::stop() {
    std::lock_guard<std::mutex> lock(_mutex);
    ContextScope scope(_context);
    // Saved before the flush so the next play primes from where it stopped.
    _storedPosition = currentFrame();
    flushQueue();
    _primed = false;
    _playing = false;
}

bool AOMusicPlayer::isPlaying() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _playing;
}

double AOMusicPlayer::currentTime() const {
    std::lock_guard<std::mutex> lock(_mutex);
    ContextScope scope(_context);
    return double(currentFrame()) / _info.samplerate;
}

void AOMusicPlayer::setCurrentTime(double seconds) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        ContextScope scope(_context);
        double frame = seconds * _info.samplerate;
        // Clamped to the file: -2 s becomes frame 0, and a time past the end becomes the frame
        // count.
        frame = std::max(0.0, std::min(frame, double(_info.frames)));
        _storedPosition = sf_count_t(frame);
        _primed = false;
        flushQueue();
        // A playing player is re-primed and restarted at once; otherwise the new position waits
        // for the next play.
        if (_playing) {
            prime();
            alSourcePlay(_source);
            alGetError();
        }
    }
    _wake.notify_all();
}

double AOMusicPlayer::duration() const { return double(_info.frames) / _info.samplerate; }

float AOMusicPlayer::volume() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _volume;
}

void AOMusicPlayer::setVolume(float volume) {
    std::lock_guard<std::mutex> lock(_mutex);
    ContextScope scope(_context);
    _volume = volume;
    alSourcef(_source, AL_GAIN, volume);
    alGetError();
}

long long AOMusicPlayer::numberOfLoops() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _numberOfLoops;
}

void AOMusicPlayer::setNumberOfLoops(long long loops) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _numberOfLoops = loops;
        _loopsLeft = loops;
        // More passes wanted after the last one was decoded: decoding goes on at the end.
        if (loops != 0) _endOfData = false;
    }
    _wake.notify_all();
}

void AOMusicPlayer::setDelegate(AOMusicPlayerDelegate* delegate) {
    std::lock_guard<std::mutex> lock(_mutex);
    _delegate = delegate;
}

void AOMusicPlayer::onInterruption(bool began) {
    AOMusicPlayerDelegate* delegate = nullptr;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (began) {
            // An interruption while not playing is ignored, and so is its end, since
            // _interruptedWhilePlaying stays false.
            if (!_playing) return;
            _interruptedWhilePlaying = true;
            ContextScope scope(_context);
            alSourcePause(_source);
            alGetError();
            _playing = false;
        } else {
            if (!_interruptedWhilePlaying) return;
            _interruptedWhilePlaying = false;
        }
        delegate = _delegate;
    }
    // The delegate is called outside the lock; the player does not resume by itself, the delegate
    // decides.
    if (!delegate) return;
    if (began) delegate->audioPlayerBeginInterruption(this);
    else delegate->audioPlayerEndInterruption(this);
}

}  // namespace tovik
