#pragma once
// A thread with an owner. The owner asks it to stop and joins it when destroyed, and every live
// background thread of the process can be stopped and joined at once (`stopAll`): the launch
// does that when the main run loop ends, before anything a thread might post to is torn down.
// So no thread outlives what it works for, and quitting never waits on a slow server: the work
// is handed the stop flag (and may be woken) and is expected to give up soon after it is raised (HttpClient takes
// it as its cancel flag).
//
// The work may drop the last reference to its own owner: the owner then lets the thread finish
// on its own instead of joining itself.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace tovik {

class BackgroundThread {
public:
    using Work = std::function<void(const std::atomic<bool>& stopRequested)>;

    BackgroundThread() = default;
    // Requests a stop and joins.
    ~BackgroundThread();
    BackgroundThread(const BackgroundThread&) = delete;
    BackgroundThread& operator=(const BackgroundThread&) = delete;

    // Starts `work` on a new thread; false (nothing started) when one was already started.
    // `wake`, when given, runs on every stop request after the flag is raised: work that sleeps
    // on a condition variable sets its own quit state there and notifies.
    bool start(const std::string& name, Work work, std::function<void()> wake = {});
    // Raises the stop flag and wakes the work; the work decides how soon it returns.
    void requestStop();
    // Waits for the work to return. Harmless when nothing runs, when called again, or from the
    // thread itself (which can't wait for itself and returns at once).
    void join();
    void stopAndJoin() {
        requestStop();
        join();
    }
    bool isRunning() const;
    const std::string& name() const;

    // Requests a stop of every background thread alive in the process, then joins them all.
    // Returns how many were still running.
    static size_t stopAll();
    // How many background threads are running now.
    static size_t runningCount();

    struct State;

private:
    std::shared_ptr<State> _state;
};

}  // namespace tovik
