#pragma once
// The main thread's run loop: the one loop that drives input, posted work, timers and the
// display links, so that all of them run on the main thread in a fixed order.
//
// One pass per display refresh:
//   1. pump input (the GL host's events; touches are delivered on the main thread),
//   2. run work posted to the main thread (from any thread),
//   3. wait for the next refresh on the installed Clock (a virtual clock just advances),
//   4. fire the one-shot timers whose time has come, in order of their fire times,
//   5. fire the display links registered on the loop.
// Timers are the platform's run-loop timers: they run on the clock's steady time whether or not
// the director is paused, and only on the main thread.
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

    // Runs passes until stopped. Returns when stop() was called, input quit, or the limit hit;
    // the stop is used up then, so a later runOnce runs its pass.
    void run();
    // One pass; false when the loop should stop.
    bool runOnce();
    void stop() { _stopRequested = true; }

    // Calls `callback` once, during the first pass at least `seconds` after now (on the installed
    // clock). Timers due in the same pass fire in order of their fire times, ties in the order
    // they were scheduled; a timer scheduled while timers fire waits for the next pass. Returns
    // an id for cancelTimer (never 0). Main thread only.
    uint64_t scheduleTimer(double seconds, std::function<void()> callback);
    // False when the timer already fired or was cancelled.
    bool cancelTimer(uint64_t timerId);
    // Drops every timer unfired, and with it whatever its callback holds; how many there were.
    // For the end of a run, so that nothing a pending timer keeps outlives it.
    size_t cancelAllTimers();
    size_t getTimerCount() const { return _timers.size(); }
    // Fires the timers that are due now; returns how many fired (the pass does this too).
    size_t fireDueTimers();
    // The time timers run on, in seconds: the installed clock's steady time (never the time of
    // day, which may be set back or forward while they wait), or the system's monotonic clock
    // when none is installed.
    static double now();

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
    struct Timer {
        double fireTime;
        uint64_t id;
        std::function<void()> callback;
    };
    std::vector<Timer> _timers;  // kept sorted by (fireTime, id)
    uint64_t _lastTimerId = 0;
    std::vector<std::shared_ptr<DisplayLink>> _links;
    // The links of the current pass: callbacks may add and invalidate links.
    std::vector<std::shared_ptr<DisplayLink>> _firing;
    uint64_t _tickLimit = 0;
    uint64_t _ticksFired = 0;
    bool _stopRequested = false;
};

}  // namespace tovik
