#pragma once
// The process's audio session: the operations the audio manager
// calls (category, activation, whether other audio is playing, the output route) plus the
// controls a host or a test uses to drive it (interruptions, failing calls, other audio).
// Interruptions are told to the delegate first, then to the interruption observers (the music
// players), on the thread that drives them.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tovik {

class AOAudioSessionDelegate {
public:
    virtual ~AOAudioSessionDelegate() = default;
    virtual void beginInterruption() = 0;
    virtual void endInterruption() = 0;
};

class AOAudioSession {
public:
    static const char* const CategoryAmbient;
    static const char* const CategorySoloAmbient;
    static const char* const CategoryPlayback;
    static const char* const CategoryPlayAndRecord;

    static AOAudioSession& sharedInstance();

    // False, with the category unchanged, while category changes are made to fail.
    bool setCategory(const std::string& category);
    std::string category();
    // False, with the state unchanged, while activations are made to fail.
    bool setActive(bool active);
    bool isActive();
    // The "other audio is playing" property: 4 bytes, non-zero while another application plays.
    int otherAudioIsPlaying();
    // The current output route; empty when the device is silenced.
    std::string audioRoute();

    void setDelegate(AOAudioSessionDelegate* delegate);
    AOAudioSessionDelegate* delegate();
    // `owner` identifies the observer for removal.
    void addInterruptionObserver(const void* owner, std::function<void(bool began)> observer);
    void removeInterruptionObserver(const void* owner);

    // Driving the session.
    void beginInterruption();
    void endInterruption();
    void setOtherAudioPlaying(bool playing);
    void setAudioRoute(const std::string& route);
    // The next `count` calls of setActive(true) fail (-1: every one until reset).
    void failActivations(int count);
    void failCategoryChanges(bool fail);
    int activationAttempts();
    // Back to the state of a fresh session (no delegate, no observers, nothing failing).
    void reset();

private:
    void notifyInterruption(bool began);

    std::mutex _mutex;
    std::string _category;
    bool _active = false;
    bool _otherAudioPlaying = false;
    std::string _route = "Speaker";
    AOAudioSessionDelegate* _delegate = nullptr;
    struct InterruptionObserver {
        const void* owner;
        std::function<void(bool)> observer;
    };
    std::vector<InterruptionObserver> _observers;
    int _failingActivations = 0;
    bool _failCategoryChanges = false;
    int _activationAttempts = 0;
};

}  // namespace tovik
