/*
 * Tests run-loop display links under a virtual clock: a link fires on every Nth refresh, the
 * director caller turns animation intervals into whole refresh counts and keeps a single link
 * across restarts, a link can be replaced from its own callback, and a tick limit ends one run.
 * The fixture installs a VirtualClock as the current clock before each test. Afterwards it
 * destroys the shared director caller and clears the clock, because the main run loop is shared
 * between tests. The last test uses no fixture and checks that closures posted from several
 * threads run on the draining thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tovik/platform/linux/DisplayLink.h"
#include "tovik/platform/linux/RunLoop.h"
#include "tovik/platform/linux/TKDirectorCaller.h"
#include "tovik/platform/linux/VirtualClock.h"

namespace tovik {
namespace {

class DisplayLinkTest : public ::testing::Test {
protected:
    // Installing the clock first makes each runOnce wait on _clock's refreshes, so refresh counts
    // in the tests are exact.
    void SetUp() override { Clock::setCurrent(&_clock); }
    void TearDown() override {
        // Destroying the shared caller removes its link from the main loop, as
        // RestartingLeavesExactlyOneLink checks, so the next test starts with no links.
        TKDirectorCaller::destroy();
        Clock::setCurrent(nullptr);
    }
    VirtualClock _clock;
};

TEST_F(DisplayLinkTest, FiresOnEveryIntervalthRefresh) {
    RunLoop* loop = RunLoop::getMain();
    int fired = 0;
    auto link = std::make_shared<DisplayLink>([&] { ++fired; });
    link->setFrameInterval(3);
    link->addToRunLoop(loop);
    // With interval 3, nine passes give 9 / 3 = 3 firings and nine refreshes.
    for (int i = 0; i < 9; ++i) loop->runOnce();
    EXPECT_EQ(fired, 3);
    EXPECT_EQ(_clock.getRefreshCount(), 9u) << "each pass waits for one refresh";
    link->invalidate();
    // After invalidate, a further pass fires nothing and the loop holds no links.
    loop->runOnce();
    EXPECT_EQ(fired, 3);
    EXPECT_EQ(loop->getDisplayLinkCount(), 0u);
}

TEST_F(DisplayLinkTest, AnimationIntervalBecomesWholeRefreshes) {
    const struct {
        double seconds;
        int interval;
    } cases[] = {{1.0 / 60, 1}, {1.0 / 30, 2}, {0.25, 15}, {1.0, 60}, {1.0 / 120, 0}};
    TKDirectorCaller* caller = TKDirectorCaller::sharedDirectorCaller();
    for (const auto& c : cases) {
        caller->setAnimationInterval(c.seconds);
        EXPECT_EQ(caller->getInterval(), c.interval) << c.seconds;
        ASSERT_NE(caller->getDisplayLink(), nullptr);
        // The link itself is clamped to at least 1, so the 1/120 case still fires on every
        // refresh.
        EXPECT_EQ(caller->getDisplayLink()->getFrameInterval(), std::max(1, c.interval))
            << "a link can't fire more often than the display";
    }
}

TEST_F(DisplayLinkTest, RestartingLeavesExactlyOneLink) {
    TKDirectorCaller* caller = TKDirectorCaller::sharedDirectorCaller();
    caller->startMainLoop();
    // A second start must replace the link rather than add one.
    caller->startMainLoop();
    EXPECT_EQ(RunLoop::getMain()->getDisplayLinkCount(), 1u);
    TKDirectorCaller::destroy();
    EXPECT_EQ(RunLoop::getMain()->getDisplayLinkCount(), 0u);
}

TEST_F(DisplayLinkTest, LinkReplacedFromItsOwnCallbackIsSafe) {
    RunLoop* loop = RunLoop::getMain();
    std::shared_ptr<DisplayLink> current;
    int fired = 0;
    // Each firing invalidates the calling link and registers a fresh one with the same callback,
    // so three passes fire three different links and one stays registered.
    std::function<void()> restart = [&] {
        ++fired;
        current->invalidate();  // the link that is firing now
        current = std::make_shared<DisplayLink>(restart);
        current->addToRunLoop(loop);
    };
    current = std::make_shared<DisplayLink>(restart);
    current->addToRunLoop(loop);
    for (int i = 0; i < 3; ++i) loop->runOnce();
    EXPECT_EQ(fired, 3);
    EXPECT_EQ(loop->getDisplayLinkCount(), 1u);
    // The main loop outlives the test, so the last link is removed here.
    current->invalidate();
}

TEST_F(DisplayLinkTest, TickLimitStopsTheLoop) {
    RunLoop* loop = RunLoop::getMain();
    int fired = 0;
    auto link = std::make_shared<DisplayLink>([&] { ++fired; });
    link->addToRunLoop(loop);
    const uint64_t before = loop->getTicksFired();
    // The limit is an absolute tick count, so before + 5 lets run fire five more ticks and then
    // return.
    loop->setTickLimit(before + 5);
    loop->run();
    EXPECT_EQ(fired, 5);
    loop->setTickLimit(0);
    EXPECT_TRUE(loop->runOnce()) << "the stop ended that run only";
    EXPECT_EQ(fired, 6);
    link->invalidate();
}

// No fixture here, so no virtual clock is installed; only posted work is driven. 4 producers × 250
// posts = 1000 closures.
TEST(RunLoopThreadTest, WorkPostedFromManyThreadsRunsOnTheMainThread) {
    RunLoop* loop = RunLoop::getMain();
    const auto mainThread = std::this_thread::get_id();
    std::atomic<int> ranElsewhere{0};
    int ran = 0;
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t) {
        producers.emplace_back([&] {
            for (int i = 0; i < 250; ++i) {
                loop->post([&] {
                    if (std::this_thread::get_id() != mainThread) ++ranElsewhere;
                    // ran is a plain int because only closures run on this thread touch it;
                    // ranElsewhere is atomic in case one doesn't.
                    ++ran;
                });
            }
        });
    }
    // Drain while the producers are still posting.
    while (ran < 1000) loop->runPostedWork();
    for (auto& producer : producers) producer.join();
    // The drain after the joins must find nothing left; ran still being 1000 shows that no closure
    // ran twice.
    loop->runPostedWork();
    EXPECT_EQ(ran, 1000);
    EXPECT_EQ(ranElsewhere.load(), 0);
}

}  // namespace
}  // namespace tovik
