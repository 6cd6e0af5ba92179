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
    if (_worker.joinable()) _worker.join();
    _workerRunning = true;
    _worker = std::thread(&AOOperationQueue::run, this);
}

void AOOperationQueue::waitUntilAllOperationsAreFinished() {
    std::thread worker;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        worker = std::move(_worker);
    }
    // The worker leaves only once the queue is empty.
    if (worker.joinable()) worker.join();
}

bool AOOperationQueue::isIdle() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return !_workerRunning;
}

void AOOperationQueue::run() {
    for (;;) {
        std::unique_ptr<AOOperation> operation;
        {
            std::lock_guard<std::mutex> lock(_mutex);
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
