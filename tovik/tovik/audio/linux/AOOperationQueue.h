#pragma once
// Runs operations one after another, in the order added, on a thread of the queue's own. The
// thread lives while there is work and is started again by the next operation. Destroying the
// queue waits for every operation added to it.

#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "tovik/audio/linux/AOOperation.h"

namespace tovik {

class AOOperationQueue {
public:
    AOOperationQueue() = default;
    ~AOOperationQueue();
    AOOperationQueue(const AOOperationQueue&) = delete;
    AOOperationQueue& operator=(const AOOperationQueue&) = delete;

    void addOperation(std::unique_ptr<AOOperation> operation);
    // Blocks until every operation added so far has run.
    void waitUntilAllOperationsAreFinished();
    // True when nothing is queued or running.
    bool isIdle() const;

private:
    void run();

    mutable std::mutex _mutex;
    std::deque<std::unique_ptr<AOOperation>> _operations;
    std::thread _worker;
    bool _workerRunning = false;
};

}  // namespace tovik
