/*
 * Keeps the single audio manager behind a class lock. The manager is created on first request or
 * by the asynchronous initialiser, and end tears it down after waiting for a pending
 * initialisation. It owns the sound engine and a fixed set of long audio sources, and channel 0
 * serves as the background music. It maps a mode to an audio session category and forwards mute
 * and enable switches to the engine and channels. It also stops, pauses or restarts the channels
 * around application life-cycle events and session interruptions.
 */
#include "tovik/audio/linux/AOAudioManager.h"

#include <AL/al.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "tovik/audio/linux/AOAsynchInitialiser.h"
#include "tovik/audio/linux/AONotificationCenter.h"
#include "tovik/audio/linux/AOOperationQueue.h"
#include "tovik/platform/Clock.h"

namespace tovik {

// Posted by createSharedManager, and only by the call that actually made the manager.
const char* const kAON_AudioManagerInitialised = "kAON_AudioManagerInitialised";

namespace {

// The class lock: creation, configuration and the end of the manager.
std::mutex s_classMutex;
// Null before the first request and after end; it is read and written only under s_classMutex,
// except in the constructor.
AOAudioManager* s_sharedManager = nullptr;
// Goes from Uninitialised to Initialising in initAsynchronously, to Initialised when a manager is
// made, and back to Uninitialised in end.
int s_state = AOAudioManager::StateUninitialised;
// A new manager uses s_configuredMode only once configure has run; otherwise it starts with mode
// 0.
bool s_configured = false;
int s_configuredMode = 0;
// Made by the first asynchronous initialisation and kept after end, so a later initialisation
// reuses the same queue.
std::unique_ptr<AOOperationQueue> s_initialiserQueue;

// Application life-cycle notification names, observed only after setResignBehavior asks for
// automatic handling.
const char* const kWillResignActive = "UIApplicationWillResignActiveNotification";
const char* const kDidBecomeActive = "UIApplicationDidBecomeActiveNotification";
const char* const kWillTerminate = "UIApplicationWillTerminateNotification";

}  // namespace

// ---- The shared manager

AOAudioManager* AOAudioManager::sharedManager() { return createSharedManager(false); }

// Returns the existing manager, or makes one with the configured mode. When the initialiser makes
// it, the notification goes through the main thread; otherwise it is posted at once on the calling
// thread.
AOAudioManager* AOAudioManager::createSharedManager(bool notifyOnMainThread) {
    bool created = false;
    AOAudioManager* manager;
    {
        std::lock_guard<std::mutex> lock(s_classMutex);
        if (!s_sharedManager) {
            s_sharedManager = new AOAudioManager(s_configured ? s_configuredMode : 0);
            s_state = StateInitialised;
            created = true;
        }
        manager = s_sharedManager;
    }
    // Observers may call back into the manager, so they run outside the lock.
    if (created) {
        if (notifyOnMainThread)
            AONotificationCenter::defaultCenter().postOnMainThread(kAON_AudioManagerInitialised);
        else
            AONotificationCenter::defaultCenter().post(kAON_AudioManagerInitialised);
    }
    return manager;
}

// Never creates a manager: it gives null before creation and after end.
AOAudioManager* AOAudioManager::existingManager() {
    std::lock_guard<std::mutex> lock(s_classMutex);
    return s_sharedManager;
}

// Affects only a manager created after this call; an existing manager keeps the mode it was made
// with.
void AOAudioManager::configure(int mode) {
    std::lock_guard<std::mutex> lock(s_classMutex);
    s_configuredMode = mode;
    s_configured = true;
}

int AOAudioManager::sharedManagerState() {
    std::lock_guard<std::mutex> lock(s_classMutex);
    return s_state;
}

// Runs only from the Uninitialised state, so a second call while initialising or after creation
// does nothing. The state changes under the lock before anything is queued, so concurrent calls
// cannot queue two initialisers.
void AOAudioManager::initAsynchronously(int mode) {
    {
        std::lock_guard<std::mutex> lock(s_classMutex);
        if (s_state != StateUninitialised) return;
        s_state = StateInitialising;
        if (!s_initialiserQueue) s_initialiserQueue = std::make_unique<AOOperationQueue>();
    }
    // Called after the lock above is released, because configure takes the same non-recursive
    // mutex.
    configure(mode);
    s_initialiserQueue->addOperation(std::make_unique<AOAsynchInitialiser>());
}

void AOAudioManager::end() {
    // A manager still being made is waited for, then ended like any other.
    if (s_initialiserQueue) s_initialiserQueue->waitUntilAllOperationsAreFinished();
    AOAudioManager* manager;
    {
        std::lock_guard<std::mutex> lock(s_classMutex);
        manager = s_sharedManager;
        // The pointer is cleared under the lock and the manager is deleted after the lock is
        // released. Resetting the state lets initAsynchronously run again later.
        s_sharedManager = nullptr;
        s_state = StateUninitialised;
    }
    delete manager;
}

// Order matters here. The session delegate and category come first, then the engine, whose OpenAL
// device every channel is built on. Only channel 0 is marked as background music and reports its
// completion to this manager.
AOAudioManager::AOAudioManager(int mode) {
    // Only sharedManager makes a manager, under the class lock.
    if (s_sharedManager) {
        std::fprintf(stderr, "Attempted to allocate a second instance of a singleton.\n");
        std::abort();
    }
    AOAudioSession::sharedInstance().setDelegate(this);
    _mode = mode;
    setMode(mode);
    _soundEngine = std::make_unique<AOSoundEngine>();
    for (int i = 0; i < kChannelCount; ++i) {
        _channels[i] = std::make_unique<AOLongAudioSource>(_soundEngine->openALDevice());
        _channels[i]->setBackgroundMusic(i == 0);
    }
    _backgroundMusic = _channels[0].get();
    _backgroundMusic->setDelegate(this);
    // A bad-context report leads to a resume only if an interruption has left no context current.
    AONotificationCenter::defaultCenter().addObserver(this, kAON_BadAlContext, [this] { badAlContextHandler(); });
}

// Music is stopped and observers dropped before the session is deactivated. The session delegate
// is cleared only if it still points to this manager.
AOAudioManager::~AOAudioManager() {
    stopBackgroundMusic();
    AONotificationCenter::defaultCenter().removeObserver(this);
    audioSessionSetActive(false);
    if (AOAudioSession::sharedInstance().delegate() == this) AOAudioSession::sharedInstance().setDelegate(nullptr);
    // The channels' players have contexts on the engine's device: they go before the device.
    _backgroundMusic = nullptr;
    for (auto& channel : _channels) channel.reset();
    _soundEngine.reset();
}

// ---- Session

void AOAudioManager::setMode(int mode) {
    // Each known mode picks a fixed category. Any other value picks ambient and turns background
    // music off when other audio is already playing, and solo ambient otherwise. For example, mode
    // 0 with other audio playing gives ambient, and then playBackgroundMusic only loads its track.
    _mode = mode;
    const char* category;
    _willPlayBackgroundMusic = true;
    switch (mode) {
        case ModeFxOnly: category = AOAudioSession::CategoryAmbient; break;
        case ModeFxPlusMusic: category = AOAudioSession::CategorySoloAmbient; break;
        case ModeMediaPlayback: category = AOAudioSession::CategoryPlayback; break;
        case ModeMediaPlayAndRecord: category = AOAudioSession::CategoryPlayAndRecord; break;
        default:
            if (isOtherAudioPlaying()) {
                category = AOAudioSession::CategoryAmbient;
                _willPlayBackgroundMusic = false;
            } else {
                category = AOAudioSession::CategorySoloAmbient;
            }
            break;
    }
    // If the session refuses the category, _audioSessionCategory keeps its previous value.
    audioSessionSetCategory(category);
}

bool AOAudioManager::audioSessionSetCategory(const std::string& category) {
    if (!AOAudioSession::sharedInstance().setCategory(category)) return false;
    _audioSessionCategory = category;
    return true;
}

bool AOAudioManager::audioSessionSetActive(bool active) {
    if (!AOAudioSession::sharedInstance().setActive(active)) return false;
    _audioSessionActive = active;
    return true;
}

bool AOAudioManager::isOtherAudioPlaying() const {
    return AOAudioSession::sharedInstance().otherAudioIsPlaying() != 0;
}

// An empty audio route is taken to mean the device is muted.
bool AOAudioManager::isDeviceMuted() const { return AOAudioSession::sharedInstance().audioRoute().empty(); }

// ---- Channels and background music

AOLongAudioSource* AOAudioManager::audioSourceForChannel(int channel) const {
    // An out-of-range channel gives null, so audioSourceLoad then loads nothing and returns null.
    if (channel < 0 || channel >= kChannelCount) return nullptr;
    return _channels[channel].get();
}

AOLongAudioSource* AOAudioManager::audioSourceLoad(const std::string& path, int channel) {
    AOLongAudioSource* source = audioSourceForChannel(channel);
    if (source) source->load(path);
    return source;
}

void AOAudioManager::preloadBackgroundMusic(const std::string& path) { _backgroundMusic->load(path); }

void AOAudioManager::playBackgroundMusic(const std::string& path, bool loop) {
    _backgroundMusic->load(path);
    _backgroundMusic->setNumberOfLoops(loop ? -1 : 0);
    // The track is always loaded and its looping set, but it starts only when background music is
    // allowed and the manager is not muted.
    if (_willPlayBackgroundMusic && !_mute) _backgroundMusic->play();
}

void AOAudioManager::stopBackgroundMusic() {
    if (_backgroundMusic) _backgroundMusic->stop();
}

void AOAudioManager::pauseBackgroundMusic() { _backgroundMusic->pause(); }

void AOAudioManager::resumeBackgroundMusic() {
    // Resumes only a paused track, and only when playing is allowed; a stopped track needs
    // playBackgroundMusic to start again.
    if (_willPlayBackgroundMusic && !_mute && _backgroundMusic->paused()) _backgroundMusic->resume();
}

void AOAudioManager::rewindBackgroundMusic() { _backgroundMusic->rewind(); }

bool AOAudioManager::isBackgroundMusicPlaying() const { return _backgroundMusic->isPlaying(); }

void AOAudioManager::setBackgroundMusicCompletionListener(std::function<void()> listener) {
    _backgroundMusicCompletionListener = std::move(listener);
}

// Reached as the background music channel's delegate, the one channel whose delegate the
// constructor sets to this manager.
void AOAudioManager::cdAudioSourceDidFinishPlaying(AOLongAudioSource*) {
    if (_backgroundMusicCompletionListener) _backgroundMusicCompletionListener();
}

// ---- Switches

void AOAudioManager::setMute(bool mute) {
    // Forwarded only on a real change, to the engine and to every channel.
    if (mute == _mute) return;
    _mute = mute;
    _soundEngine->setMute(mute);
    for (auto& channel : _channels) channel->setMute(mute);
}

void AOAudioManager::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    _soundEngine->setEnabled(enabled);
    for (auto& channel : _channels) channel->setEnabled(enabled);
}

// ---- Application life cycle

void AOAudioManager::setResignBehavior(int behavior, bool autoHandle) {
    // Observers are added at most once, even across repeated calls, while the behaviour itself is
    // replaced on every call.
    if (autoHandle && !_observingApplicationEvents) {
        AONotificationCenter& center = AONotificationCenter::defaultCenter();
        center.addObserver(this, kWillResignActive, [this] { applicationWillResignActive(); });
        center.addObserver(this, kDidBecomeActive, [this] { applicationDidBecomeActive(); });
        center.addObserver(this, kWillTerminate, [this] { applicationWillTerminate(); });
        _observingApplicationEvents = true;
    }
    _resignBehavior = behavior;
}

void AOAudioManager::applicationWillResignActive() {
    // Switches to the ambient category while inactive; applicationDidBecomeActive restores the
    // category of the current mode.
    _resigned = true;
    audioSessionSetCategory(AOAudioSession::CategoryAmbient);
    switch (_resignBehavior) {
        // Records which channels were playing, and their player position, so that activation can
        // restart them from that point.
        case ResignStopPlay:
            for (auto& channel : _channels) {
                channel->systemPaused = channel->isPlaying();
                if (channel->systemPaused && channel->audioSourcePlayer())
                    channel->systemPauseLocation = channel->audioSourcePlayer()->currentTime();
                channel->stop();
            }
            break;
        case ResignStop:
            for (auto& channel : _channels) channel->stop();
            break;
        default:
            break;
    }
}

void AOAudioManager::applicationDidBecomeActive() {
    // An activation without a preceding resign is ignored.
    if (!_resigned) return;
    _resigned = false;
    setMode(_mode);
    // Channels restart only under the stop-and-play behaviour, and only if the restored mode still
    // allows background music.
    if (_resignBehavior != ResignStopPlay || !_willPlayBackgroundMusic) return;
    for (auto& channel : _channels) {
        if (!channel->systemPaused) continue;
        // A stopped channel does not resume; it plays again from where it was stopped.
        if (channel->audioSourcePlayer()) channel->audioSourcePlayer()->setCurrentTime(channel->systemPauseLocation);
        channel->play();
        channel->systemPaused = false;
    }
}

void AOAudioManager::applicationWillTerminate() { stopBackgroundMusic(); }

// ---- Interruptions

void AOAudioManager::beginInterruption() { audioSessionInterrupted(); }

void AOAudioManager::endInterruption() { audioSessionResumed(); }

void AOAudioManager::audioSessionInterrupted() {
    // Repeated interruptions are ignored until a resume. Any pending OpenAL error is read and
    // cleared before the current context is released.
    if (_interrupted) return;
    _interrupted = true;
    audioSessionSetActive(false);
    if (alcGetCurrentContext()) {
        alGetError();
        alcMakeContextCurrent(nullptr);
    }
}

void AOAudioManager::audioSessionResumed() {
    if (!_interrupted) return;
    _interrupted = false;
    bool active = audioSessionSetActive(true);
    // The session may refuse for a while after an interruption: retry, blocking this thread. The
    // pauses are the engine clock's, so that a run on virtual time waits in virtual time.
    Clock* clock = Clock::getCurrent();
    // With kInterruptionRetries at N, the session is asked to activate at most N+1 times; a final
    // refusal still goes on to restore the context.
    for (int attempt = 0; !active && attempt < kInterruptionRetries; ++attempt) {
        if (clock != nullptr) {
            clock->sleepFor(kInterruptionRetrySeconds);
        } else {
            std::this_thread::sleep_for(std::chrono::duration<double>(kInterruptionRetrySeconds));
        }
        active = audioSessionSetActive(true);
    }
    // The engine's context is made current only if no context is current, and then the error left
    // by that call is cleared.
    if (!alcGetCurrentContext() && _soundEngine->openALContext()) {
        alcMakeContextCurrent(_soundEngine->openALContext());
        alGetError();
    }
}

// Resumes only while an interruption is still in force and no context is current.
void AOAudioManager::badAlContextHandler() {
    if (_interrupted && !alcGetCurrentContext()) audioSessionResumed();
}

}  // namespace tovik
