// The audio manager made on an operation queue. The suite's name holds "Thread", so it also
// runs under ThreadSanitizer.
#include "tovik/audio/linux/AOAsynchInitialiser.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "AudioTestSupport.h"
#include "tovik/audio/linux/AOAudioManager.h"
#include "tovik/audio/linux/AONotificationCenter.h"
#include "tovik/platform/linux/RunLoop.h"

using namespace tovik;
using namespace audiotest;

// Each test resets the shared audio session, drains posted work and plays to a loopback device.
// The fixture records the thread of each kAON_AudioManagerInitialised report.
class AsynchInitialiserThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        AOAudioSession::sharedInstance().reset();
        RunLoop::getMain()->runPostedWork();
        AOOutputDevice::useLoopback(kRate);
        AONotificationCenter::defaultCenter().addObserver(this, kAON_AudioManagerInitialised, [this] {
            reports.push_back(std::this_thread::get_id());
        });
    }
    void TearDown() override {
        // end, configure(0) and a drain leave no manager and no pending report for the next test.
        AOAudioManager::end();
        AOAudioManager::configure(0);
        RunLoop::getMain()->runPostedWork();
        AONotificationCenter::defaultCenter().removeObserver(this);
        AOAudioSession::sharedInstance().reset();
        AOOutputDevice::useDefaultDevice();
    }
    // True once the queue has finished making the manager, and waitFor polls it.
    static bool created() { return AOAudioManager::sharedManagerState() == AOAudioManager::StateInitialised; }

    std::vector<std::thread::id> reports;
};

TEST_F(AsynchInitialiserThreadTest, MakesTheManagerOnceInTheFirstModeAndReportsOnTheMainThread) {
    EXPECT_EQ(AOAudioManager::sharedManagerState(), AOAudioManager::StateUninitialised);
    // The first request fixes the mode. The second, made while the first is under way, changes
    // nothing, so the manager's mode is 3.
    AOAudioManager::initAsynchronously(3);
    AOAudioManager::initAsynchronously(1);  // already under way: ignored
    ASSERT_TRUE(waitFor(created));
    AOAudioManager* manager = AOAudioManager::existingManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->mode(), 3);
    // Making the manager sets the shared session's category to playback.
    EXPECT_EQ(AOAudioSession::sharedInstance().category(), AOAudioSession::CategoryPlayback);
    EXPECT_TRUE(manager->soundEngine()->functioning());
    // The report is posted to the main run loop, so it arrives only when posted work runs here.
    ASSERT_TRUE(waitFor([&] {
        RunLoop::getMain()->runPostedWork();
        return !reports.empty();
    }));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], std::this_thread::get_id());  // not the queue's thread
    EXPECT_EQ(AOAudioManager::sharedManager(), manager);
    AOAudioManager::initAsynchronously(1);  // made: ignored
    RunLoop::getMain()->runPostedWork();
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(AsynchInitialiserThreadTest, TheMainThreadAskingMeanwhileGetsTheOneManager) {
    AOAudioManager::initAsynchronously(1);
    // Asked from the main thread while the queue is still making it, sharedManager returns the
    // same manager the queue finishes, not a second one.
    AOAudioManager* fromMain = AOAudioManager::sharedManager();
    ASSERT_TRUE(waitFor(created));
    EXPECT_EQ(AOAudioManager::existingManager(), fromMain);
    AOAudioManager::end();  // waits for the queue: whatever it posted is posted
    RunLoop::getMain()->runPostedWork();
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(AsynchInitialiserThreadTest, EndingWhileItIsMadeWaitsThenEnds) {
    AOAudioManager::initAsynchronously(1);
    // Ending straight after the start leaves no manager and an uninitialised state, so the next
    // start begins from nothing.
    AOAudioManager::end();
    EXPECT_EQ(AOAudioManager::existingManager(), nullptr);
    EXPECT_EQ(AOAudioManager::sharedManagerState(), AOAudioManager::StateUninitialised);
    // A new start after the end makes a new manager.
    AOAudioManager::initAsynchronously(4);
    ASSERT_TRUE(waitFor(created));
    EXPECT_EQ(AOAudioManager::existingManager()->mode(), 4);
}
