/*
 * Keeps a list of observers, each an owner, a name and a handler, behind one mutex. post copies
 * the handlers whose name matches while locked and calls them after unlocking; postOnMainThread
 * hands that same post to the main run loop.
 */
#include "tovik/audio/linux/AONotificationCenter.h"

#include <algorithm>

#include "tovik/platform/linux/RunLoop.h"

namespace tovik {

AONotificationCenter& AONotificationCenter::defaultCenter() {
    static AONotificationCenter center;
    return center;
}

void AONotificationCenter::addObserver(const void* owner, const std::string& name,
                                       std::function<void()> handler) {
    std::lock_guard<std::mutex> lock(_mutex);
    _observers.push_back({owner, name, std::move(handler)});
}

// Removes the owner's entries under every name; addObserver never checks for duplicates, so an
// owner added twice for one name is called twice per post.
void AONotificationCenter::removeObserver(const void* owner) {
    std::lock_guard<std::mutex> lock(_mutex);
    _observers.erase(std::remove_if(_observers.begin(), _observers.end(),
                                    [owner](const Observer& o) { return o.owner == owner; }),
                     _observers.end());
}

void AONotificationCenter::post(const std::string& name) {
    // Handlers run outside the lock, so they may add or remove observers.
    std::vector<std::function<void()>> handlers;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        for (const Observer& o : _observers)
            if (o.name == name) handlers.push_back(o.handler);
    }
    for (auto& handler : handlers) handler();
}

void AONotificationCenter::postOnMainThread(const std::string& name) {
    // The name is matched only when the run loop runs this post, so the observers present then are
    // the ones reached.
    RunLoop::getMain()->post([this, name] { post(name); });
}

}  // namespace tovik
