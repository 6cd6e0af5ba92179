#include "tovik/platform/linux/DisplayLink.h"

#include "tovik/platform/linux/RunLoop.h"

namespace tovik {

DisplayLink::DisplayLink(std::function<void()> callback) : _callback(std::move(callback)) {}

DisplayLink::~DisplayLink() {
    // A registered link is owned by its loop, so it can only die unregistered.
    _valid = false;
}

void DisplayLink::addToRunLoop(RunLoop* loop) {
    if (!_valid || _runLoop != nullptr) {
        return;
    }
    _runLoop = loop;
    _refreshesSinceTick = 0;
    loop->addDisplayLink(shared_from_this());
}

void DisplayLink::invalidate() {
    if (_runLoop != nullptr) {
        _runLoop->removeDisplayLink(this);
        _runLoop = nullptr;
    }
    _valid = false;
}

bool DisplayLink::onRefresh() {
    if (!_valid) {
        return false;
    }
    if (++_refreshesSinceTick < _frameInterval) {
        return false;
    }
    _refreshesSinceTick = 0;
    // The callback may invalidate this link (a restart of the main loop); the run loop keeps it
    // alive until the pass ends.
    _callback();
    return true;
}

}  // namespace tovik
