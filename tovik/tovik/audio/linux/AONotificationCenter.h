#pragma once
// Named notifications without payload, delivered synchronously on the posting thread to every
// observer of that name ("kAON_BadAlContext", "kAON_AudioManagerInitialised", the application's
// life-cycle notifications).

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
