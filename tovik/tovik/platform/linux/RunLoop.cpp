#include "tovik/platform/linux/RunLoop.h"

#include <algorithm>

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
