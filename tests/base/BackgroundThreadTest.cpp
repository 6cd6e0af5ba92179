#include "tovik/base/BackgroundThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using tovik::BackgroundThread;

// Work that runs until asked to stop, the way a download or a decoder loop would.
void spinUntilStopped(const std::atomic<bool>& stopRequested, std::atomic<bool>& ended) {
    while (!stopRequested) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ended = true;
}

TEST(BackgroundThreadTest, TheOwnerStopsAndJoinsItsThreadWhenDestroyed) {
    std::atomic<bool> ended{false};
    {
        BackgroundThread thread;
        ASSERT_TRUE(thread.start("spin", [&ended](const std::atomic<bool>& stop) { spinUntilStopped(stop, ended); }));
        EXPECT_FALSE(thread.start("again", [](const std::atomic<bool>&) {}));
        EXPECT_TRUE(thread.isRunning());
    }
    // Joined: the work has returned before the owner was gone.
    EXPECT_TRUE(ended);
}

TEST(BackgroundThreadTest, StopAllEndsEveryLiveThreadIncludingSleepingOnes) {
    std::atomic<bool> spinEnded{false};
    std::atomic<bool> sleeperEnded{false};
    std::mutex mutex;
    std::condition_variable condition;
    bool quit = false;

    BackgroundThread spinner;
    BackgroundThread sleeper;
    spinner.start("spin", [&spinEnded](const std::atomic<bool>& stop) { spinUntilStopped(stop, spinEnded); });
    // Sleeps on its own condition variable: only the wake call can end it.
    sleeper.start(
        "sleep",
        [&](const std::atomic<bool>&) {
            std::unique_lock<std::mutex> lock(mutex);
            condition.wait(lock, [&quit] { return quit; });
            sleeperEnded = true;
        },
        [&] {
            {
                std::lock_guard<std::mutex> lock(mutex);
                quit = true;
            }
            condition.notify_all();
        });
    EXPECT_EQ(BackgroundThread::runningCount(), 2u);

    EXPECT_EQ(BackgroundThread::stopAll(), 2u);
    EXPECT_TRUE(spinEnded);
    EXPECT_TRUE(sleeperEnded);
    EXPECT_EQ(BackgroundThread::runningCount(), 0u);
    EXPECT_FALSE(spinner.isRunning());
    // Already joined: the owners' own stops are harmless.
    spinner.stopAndJoin();
    EXPECT_EQ(BackgroundThread::stopAll(), 0u);
}

TEST(BackgroundThreadTest, WorkMayDropItsOwnOwner) {
    auto owner = std::make_shared<std::unique_ptr<BackgroundThread>>(std::make_unique<BackgroundThread>());
    std::atomic<bool> dropped{false};
    (*owner)->start("self", [owner, &dropped](const std::atomic<bool>&) {
        owner->reset();  // the owner's destructor runs on its own thread
        dropped = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!dropped && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(dropped);
    BackgroundThread::stopAll();
    EXPECT_EQ(BackgroundThread::runningCount(), 0u);
}

}  // namespace
