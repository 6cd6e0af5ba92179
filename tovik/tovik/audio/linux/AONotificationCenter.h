#pragma once
// Named notifications without payload, delivered synchronously on the posting thread to every
// observer of that name ("kAON_BadAlContext", "kAON_AudioManagerInitialised", the application's
// life-cycle notifications), or, from work finished on another thread ("kAON_AsynchLoadComplete"),
// handed to the main run loop and delivered there.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tovik {

class AONotificationCenter {
public:
    static AONotificationCenter& defaultCenter();

    // `owner` identifies the observer for removal.
    void addObserver(const void* owner, const std::string& name, std::function<void()> handler);
    void removeObserver(const void* owner);
    void post(const std::string& name);
    // Delivers on the main thread during the main run loop's next pass. Safe from any thread.
    void postOnMainThread(const std::string& name);

private:
    struct Observer {
        const void* owner;
        std::string name;
        std::function<void()> handler;
    };
    std::mutex _mutex;
    std::vector<Observer> _observers;
};

}  // namespace tovik
