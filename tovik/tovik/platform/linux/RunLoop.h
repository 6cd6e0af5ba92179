#pragma once
// The main thread's run loop: the Linux stand-in for the phone's main run loop.
//
// One pass per display refresh:
//   1. pump input (the GL host's events; touches are delivered on the main thread),
//   2. run work posted to the main thread (from any thread),
//   3. wait for the next refresh on the installed Clock (a virtual clock just advances),
//   4. fire the display links registered on the loop.
// The loop stops when asked, when input reports a quit, or after a set number of link ticks.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tovik {

class DisplayLink;

class RunLoop {
public:
    // The main thread's loop.
    static RunLoop* getMain();

    // Runs on the main thread during the next pass. Safe from any thread.
    void post(std::function<void()> work);

    // Called at the start of each pass; returns false when the user asked to quit.
    void setInputPump(std::function<bool()> pump) { _inputPump = std::move(pump); }

    // Stops after this many display-link ticks in total (0: no limit).
    void setTickLimit(uint64_t ticks) { _tickLimit = ticks; }
    uint64_t getTicksFired() const { return _ticksFired; }
    // Called after every display-link tick with the number of ticks so far (screenshots).
    void setTickObserver(std::function<void(uint64_t)> observer) { _tickObserver = std::move(observer); }

    // Runs passes until stopped. Returns when stop() was called, input quit, or the limit hit.
    void run();
    // One pass; false when the loop should stop.
    bool runOnce();
    void stop() { _stopRequested = true; }

    // Display links add and remove themselves. The loop shares ownership while a link is
    // registered and while it fires, so a callback may drop the last other reference.
    void addDisplayLink(std::shared_ptr<DisplayLink> link);
    void removeDisplayLink(DisplayLink* link);
    size_t getDisplayLinkCount() const { return _links.size(); }

    // Runs posted work now (the pass does this too); returns how many items ran.
    size_t runPostedWork();

private:
    RunLoop() = default;

    std::function<bool()> _inputPump;
    std::function<void(uint64_t)> _tickObserver;
    std::mutex _postedMutex;
    std::vector<std::function<void()>> _posted;
    std::vector<std::function<void()>> _running;  // swapped with _posted while running
    std::vector<std::shared_ptr<DisplayLink>> _links;
    // The links of the current pass: callbacks may add and invalidate links.
    std::vector<std::shared_ptr<DisplayLink>> _firing;
    uint64_t _tickLimit = 0;
    uint64_t _ticksFired = 0;
    bool _stopRequested = false;
};

}  // namespace tovik
