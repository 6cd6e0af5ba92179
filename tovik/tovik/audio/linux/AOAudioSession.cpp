/*
 * Keeps the audio session's state in one shared object whose accessors all take the same mutex, so
 * the manager, the music players and a test driving the session can call from different threads.
 * Interruptions reach the delegate first and then every observer, called outside the lock.
 * Activations and category changes can be made to fail on demand, and activationAttempts counts
 * every setActive(true), so a test can check the manager's retry loop.
 */
#include "tovik/audio/linux/AOAudioSession.h"

#include <algorithm>

namespace tovik {

const char* const AOAudioSession::CategoryAmbient = "Ambient";
const char* const AOAudioSession::CategorySoloAmbient = "SoloAmbient";
const char* const AOAudioSession::CategoryPlayback = "Playback";
const char* const AOAudioSession::CategoryPlayAndRecord = "PlayAndRecord";

AOAudioSession& AOAudioSession::sharedInstance() {
    static AOAudioSession session;
    return session;
}

bool AOAudioSession::setCategory(const std::string& category) {
    std::lock_guard<std::mutex> lock(_mutex);
    // A failing change keeps the old category, so category() still reports the one set before.
    if (_failCategoryChanges) return false;
    _category = category;
    return true;
}

std::string AOAudioSession::category() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _category;
}

bool AOAudioSession::setActive(bool active) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (active) {
        // Counted before the failure check: with failActivations(2), three calls return false,
        // false, true and leave the count at 3.
        ++_activationAttempts;
        // A negative count never reaches zero, so -1 makes every activation fail until reset or
        // failActivations(0); deactivation is never refused.
        if (_failingActivations != 0) {
            if (_failingActivations > 0) --_failingActivations;
            return false;
        }
    }
    _active = active;
    return true;
}

bool AOAudioSession::isActive() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _active;
}

int AOAudioSession::otherAudioIsPlaying() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _otherAudioPlaying ? 1 : 0;
}

std::string AOAudioSession::audioRoute() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _route;
}

void AOAudioSession::setDelegate(AOAudioSessionDelegate* delegate) {
    std::lock_guard<std::mutex> lock(_mutex);
    _delegate = delegate;
}

AOAudioSessionDelegate* AOAudioSession::delegate() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _delegate;
}

void AOAudioSession::addInterruptionObserver(const void* owner, std::function<void(bool)> observer) {
    std::lock_guard<std::mutex> lock(_mutex);
    _observers.push_back({owner, std::move(observer)});
}

void AOAudioSession::removeInterruptionObserver(const void* owner) {
    std::lock_guard<std::mutex> lock(_mutex);
    // Removes every entry with this owner, so an owner added twice goes in one call; an unknown
    // owner changes nothing.
    _observers.erase(std::remove_if(_observers.begin(), _observers.end(),
                                    [owner](const InterruptionObserver& o) { return o.owner == owner; }),
                     _observers.end());
}

void AOAudioSession::notifyInterruption(bool began) {
    AOAudioSessionDelegate* delegate;
    // The delegate and a copy of the observers are taken under the lock, so a callback that adds
    // or removes observers neither deadlocks on the mutex nor disturbs the loop.
    std::vector<std::function<void(bool)>> observers;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        delegate = _delegate;
        for (const auto& o : _observers) observers.push_back(o.observer);
    }
    // Called outside the lock: the delegate calls back into the session.
    if (delegate) {
        if (began) delegate->beginInterruption();
        else delegate->endInterruption();
    }
    // An observer removed during the delegate's call still hears this interruption, because its
    // copy was taken before.
    for (auto& observer : observers) observer(began);
}

void AOAudioSession::beginInterruption() { notifyInterruption(true); }
void AOAudioSession::endInterruption() { notifyInterruption(false); }

void AOAudioSession::setOtherAudioPlaying(bool playing) {
    std::lock_guard<std::mutex> lock(_mutex);
    _otherAudioPlaying = playing;
}

void AOAudioSession::setAudioRoute(const std::string& route) {
    std::lock_guard<std::mutex> lock(_mutex);
    _route = route;
}

void AOAudioSession::failActivations(int count) {
    std::lock_guard<std::mutex> lock(_mutex);
    _failingActivations = count;
}

void AOAudioSession::failCategoryChanges(bool fail) {
    std::lock_guard<std::mutex> lock(_mutex);
    _failCategoryChanges = fail;
}

int AOAudioSession::activationAttempts() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _activationAttempts;
}

void AOAudioSession::reset() {
    std::lock_guard<std::mutex> lock(_mutex);
    _category.clear();
    _active = false;
    _otherAudioPlaying = false;
    _route = "Speaker";
    _delegate = nullptr;
    _observers.clear();
    _failingActivations = 0;
    _failCategoryChanges = false;
    _activationAttempts = 0;
}

}  // namespace tovik
