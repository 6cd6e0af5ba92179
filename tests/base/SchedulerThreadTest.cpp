#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tovik/base/Scheduler.h"

namespace tovik {
namespace {

// Several producers post at once while the main loop keeps updating; every function must run
// exactly once, on the main thread, in each producer's own order. Run under ThreadSanitizer too.
TEST(SchedulerThreadTest, FunctionsPostedFromManyThreadsRunOnTheMainThreadInPostingOrder) {
    constexpr int kProducers = 6;
    constexpr int kPostsEach = 2000;

    Scheduler scheduler;
    const std::thread::id mainThread = std::this_thread::get_id();

    // Only touched on the main thread, by the posted functions themselves.
    std::vector<std::vector<int>> seen(kProducers);
    int offMainThread = 0;

    std::atomic<bool> go{false};
    std::atomic<int> producersDone{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            for (int i = 0; i < kPostsEach; ++i) {
                scheduler.performFunctionInTovikThread([&, p, i] {
                    if (std::this_thread::get_id() != mainThread) {
                        ++offMainThread;
                    }
                    seen[p].push_back(i);
                });
            }
            producersDone.fetch_add(1);
        });
    }

    go.store(true);
    int frames = 0;
    while (producersDone.load() < kProducers) {
        scheduler.update(1.0f / 60);
        ++frames;
    }
    // Whatever was posted after the last frame above runs in the next one.
    scheduler.update(1.0f / 60);
    for (auto& producer : producers) {
        producer.join();
    }

    EXPECT_EQ(offMainThread, 0);
    for (int p = 0; p < kProducers; ++p) {
        ASSERT_EQ(seen[p].size(), static_cast<size_t>(kPostsEach)) << "producer " << p;
        for (int i = 0; i < kPostsEach; ++i) {
            ASSERT_EQ(seen[p][i], i) << "producer " << p;
        }
    }
    EXPECT_GT(frames, 0);
}

// A posted function may post again without deadlock, from any thread, while the main loop runs.
TEST(SchedulerThreadTest, PostingFromInsideAPostedFunctionDoesNotDeadlock) {
    Scheduler scheduler;
    std::atomic<int> ran{0};
    std::thread producer([&] {
        for (int i = 0; i < 200; ++i) {
            scheduler.performFunctionInTovikThread([&] {
                ran.fetch_add(1);
                scheduler.performFunctionInTovikThread([&] { ran.fetch_add(1); });
            });
        }
    });
    while (ran.load() < 400) {
        scheduler.update(0.0f);
    }
    producer.join();
    scheduler.update(0.0f);
    EXPECT_EQ(ran.load(), 400);
}

}  // namespace
}  // namespace tovik
