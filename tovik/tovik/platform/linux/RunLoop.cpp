#include "tovik/platform/linux/RunLoop.h"

#include <algorithm>
#include <chrono>

#include "tovik/platform/Clock.h"
#include "tovik/platform/linux/DisplayLink.h"

namespace tovik {

RunLoop* RunLoop::getMain() {
    static RunLoop s_main;
    return &s_main;
}

void RunLoop::post(std::function<void()> work) {
    std::lock_guard<std::mutex> lock(_postedMutex);
    _posted.push_back(std::move(work));
}

size_t RunLoop::runPostedWork() {
    {
        std::lock_guard<std::mutex> lock(_postedMutex);
        _running.swap(_posted);
    }
    // Work posted while these run waits for the next pass.
    for (auto& work : _running) {
        work();
    }
    const size_t count = _running.size();
    _running.clear();
    return count;
}

void RunLoop::run() {
    _stopRequested = false;
    while (runOnce()) {
    }
    // The stop ended this run; passes driven one at a time afterwards run again.
    _stopRequested = false;
}

bool RunLoop::runOnce() {
    if (_stopRequested) {
        return false;
    }
    if (_inputPump && !_inputPump()) {
        return false;
    }
    runPostedWork();
    if (Clock* clock = Clock::getCurrent()) {
        clock->waitForNextRefresh();
    }
    fireDueTimers();
    _firing = _links;
    for (const auto& link : _firing) {
        // A callback earlier in this pass may have invalidated this link.
        if (link->onRefresh()) {
            ++_ticksFired;
            if (_tickObserver) _tickObserver(_ticksFired);
            if (_tickLimit != 0 && _ticksFired >= _tickLimit) {
                _stopRequested = true;
                break;
            }
        }
    }
    _firing.clear();
    return !_stopRequested;
}

double RunLoop::now() {
    if (Clock* clock = Clock::getCurrent()) return clock->getSteadySeconds();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

uint64_t RunLoop::scheduleTimer(double seconds, std::function<void()> callback) {
    Timer timer{now() + (seconds > 0 ? seconds : 0), ++_lastTimerId, std::move(callback)};
    auto at = std::upper_bound(_timers.begin(), _timers.end(), timer, [](const Timer& a, const Timer& b) {
        return a.fireTime < b.fireTime || (a.fireTime == b.fireTime && a.id < b.id);
    });
    _timers.insert(at, std::move(timer));
    return _lastTimerId;
}

bool RunLoop::cancelTimer(uint64_t timerId) {
    auto found = std::find_if(_timers.begin(), _timers.end(), [timerId](const Timer& t) { return t.id == timerId; });
    if (found == _timers.end()) return false;
    // The callback goes after the list is whole again: what it holds may cancel timers as it goes.
    std::function<void()> dropped = std::move(found->callback);
    _timers.erase(found);
    return true;
}

size_t RunLoop::cancelAllTimers() {
    std::vector<Timer> dropped;
    dropped.swap(_timers);
    return dropped.size();
}

size_t RunLoop::fireDueTimers() {
    const double time = now();
    // Only timers that existed when the pass began may fire, so a callback that schedules a
    // timer of zero delay can't keep the pass from ending.
    const uint64_t lastIdBeforeFiring = _lastTimerId;
    size_t fired = 0;
    for (;;) {
        // Callbacks may schedule and cancel timers, so the list is searched afresh each time.
        auto due = std::find_if(_timers.begin(), _timers.end(),
                                [lastIdBeforeFiring](const Timer& t) { return t.id <= lastIdBeforeFiring; });
        // Clock times come in whole microseconds; a timer due within one is due now.
        if (due == _timers.end() || due->fireTime > time + 1e-6) break;
        std::function<void()> callback = std::move(due->callback);
        _timers.erase(due);
        ++fired;
        callback();
    }
    return fired;
}

void RunLoop::addDisplayLink(std::shared_ptr<DisplayLink> link) {
    if (std::find(_links.begin(), _links.end(), link) == _links.end()) {
        _links.push_back(std::move(link));
    }
}

void RunLoop::removeDisplayLink(DisplayLink* link) {
    _links.erase(std::remove_if(_links.begin(), _links.end(),
                                [link](const auto& entry) { return entry.get() == link; }),
                 _links.end());
}

}  // namespace tovik
