#pragma once
// Runs operations one after another, in the order added, on a thread of the queue's own. The
// thread lives while there is work and is started again by the next operation. Destroying the
// queue waits for every operation added to it. The thread is a BackgroundThread: when the
// application quits (BackgroundThread::stopAll) it finishes the operation it is running, drops
// the ones still waiting and ends, so nothing it reports to the main run loop comes too late.

#include <deque>
#include <memory>
#include <mutex>

#include "tovik/audio/linux/AOOperation.h"
#include "tovik/base/BackgroundThread.h"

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
    void run(const std::atomic<bool>& stopRequested);

    mutable std::mutex _mutex;
    std::deque<std::unique_ptr<AOOperation>> _operations;
    std::unique_ptr<BackgroundThread> _worker;
    bool _workerRunning = false;
};

}  // namespace tovik
