#include "tovik/audio/linux/AOOperationQueue.h"

namespace tovik {

AOOperationQueue::~AOOperationQueue() { waitUntilAllOperationsAreFinished(); }

void AOOperationQueue::addOperation(std::unique_ptr<AOOperation> operation) {
    if (!operation) return;
    std::lock_guard<std::mutex> lock(_mutex);
    _operations.push_back(std::move(operation));
    if (_workerRunning) return;
    // A worker that ran out of work has left its loop (it cleared the flag under this lock),
    // so joining it here is immediate.
    if (_worker) _worker->join();
    _workerRunning = true;
    _worker = std::make_unique<BackgroundThread>();
    _worker->start("audio operations", [this](const std::atomic<bool>& stopRequested) { run(stopRequested); });
}

void AOOperationQueue::waitUntilAllOperationsAreFinished() {
    std::unique_ptr<BackgroundThread> worker;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        worker = std::move(_worker);
    }
    // The worker leaves only once the queue is empty (or the application quits).
    if (worker) worker->join();
}

bool AOOperationQueue::isIdle() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return !_workerRunning;
}

void AOOperationQueue::run(const std::atomic<bool>& stopRequested) {
    for (;;) {
        std::unique_ptr<AOOperation> operation;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (stopRequested) _operations.clear();
            if (_operations.empty()) {
                _workerRunning = false;
                return;
            }
            operation = std::move(_operations.front());
            _operations.pop_front();
        }
        operation->main();
    }
}

}  // namespace tovik
