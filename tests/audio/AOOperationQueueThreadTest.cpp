// The operation queue's worker thread. The suite's name holds "Thread", so it also runs under
// ThreadSanitizer.
#include "tovik/audio/linux/AOOperationQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace tovik;

namespace {

// Adapts a std::function to AOOperation: main(), which the queue calls on its worker, runs the
// stored function.
class Call : public AOOperation {
public:
    explicit Call(std::function<void()> work) : _work(std::move(work)) {}
    void main() override { _work(); }

private:
    std::function<void()> _work;
};

std::unique_ptr<AOOperation> call(std::function<void()> work) { return std::make_unique<Call>(std::move(work)); }

}  // namespace

TEST(OperationQueueThreadTest, RunsInOrderOffTheCallingThreadAndWaits) {
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    AOOperationQueue queue;
    for (int i = 0; i < 5; ++i)
        queue.addOperation(call([&, i] {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            std::lock_guard<std::mutex> lock(mutex);
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
        }));
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(queue.isIdle());
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    for (const auto& id : threads) EXPECT_NE(id, std::this_thread::get_id());

    // Work added after the queue went idle starts it again.
    queue.addOperation(call([&] {
        std::lock_guard<std::mutex> lock(mutex);
        order.push_back(5);
    }));
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(order.size(), 6u);
    // A null operation is accepted and starts nothing, so the queue stays idle.
    queue.addOperation(nullptr);
    EXPECT_TRUE(queue.isIdle());
}

TEST(OperationQueueThreadTest, DestroyingTheQueueWaitsForItsWork) {
    std::atomic<int> ran{0};
    {
        // The operations capture ran by reference. Leaving this block destroys the queue, which
        // must wait for all three, or the count below would be under 3.
        AOOperationQueue queue;
        for (int i = 0; i < 3; ++i)
            queue.addOperation(call([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                ++ran;
            }));
    }
    EXPECT_EQ(ran.load(), 3);
}
