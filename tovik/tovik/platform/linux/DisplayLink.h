#pragma once
// A per-refresh callback on a run loop, firing on every frameInterval-th refresh after it was
// added. Invalidating removes it from its loop for good. Made with std::make_shared: the run
// loop shares ownership while the link is registered.

#include <functional>
#include <memory>

namespace tovik {

class RunLoop;

class DisplayLink : public std::enable_shared_from_this<DisplayLink> {
public:
    explicit DisplayLink(std::function<void()> callback);
    ~DisplayLink();

    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    // Refreshes per tick. Values below 1 mean 1: a link can't fire more often than the display.
    void setFrameInterval(int interval) { _frameInterval = interval < 1 ? 1 : interval; }
    int getFrameInterval() const { return _frameInterval; }

    void addToRunLoop(RunLoop* loop);
    void invalidate();
    bool isValid() const { return _valid; }

    // Called by the run loop on each refresh; fires the callback on every interval-th one and
    // returns whether it fired.
    bool onRefresh();

private:
    std::function<void()> _callback;
    RunLoop* _runLoop = nullptr;
    int _frameInterval = 1;
    int _refreshesSinceTick = 0;
    bool _valid = true;
};

}  // namespace tovik
