// Buffers loaded on an operation queue while the main thread plays. The suite's name holds
// "Thread", so it also runs under ThreadSanitizer.
#include "tovik/audio/linux/AOAsynchBufferLoader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "AudioTestSupport.h"
#include "tovik/audio/linux/AONotificationCenter.h"
#include "tovik/audio/linux/AOSoundEngine.h"
#include "tovik/platform/linux/RunLoop.h"

using namespace tovik;
using namespace audiotest;

// Each test gets an engine on a loopback device at kRate. The fixture observes
// kAON_AsynchLoadComplete, counting reports and noting the thread each one arrives on.
class AsynchBufferLoaderThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Work posted by earlier tests is drained first, so none of it counts as a completion
        // here.
        RunLoop::getMain()->runPostedWork();
        AOOutputDevice::useLoopback(kRate);
        engine = std::make_unique<AOSoundEngine>();
        ASSERT_TRUE(engine->functioning());
        AONotificationCenter::defaultCenter().addObserver(this, kAON_AsynchLoadComplete, [this] {
            ++completions;
            completionThreads.push_back(std::this_thread::get_id());
        });
    }
    void TearDown() override {
        // The observer goes first, and posted work is drained after the engine is reset, so
        // nothing posted outlives the test.
        AONotificationCenter::defaultCenter().removeObserver(this);
        engine.reset();
        RunLoop::getMain()->runPostedWork();
        AOOutputDevice::useDefaultDevice();
    }
    // Writes a constant-level sound file of `frames` frames through writeLevel and returns its
    // path. A failed write fails the test but still returns the path.
    std::string level(const std::string& name, float value, int frames = kRate) {
        const std::string path = dir.file(name);
        EXPECT_TRUE(writeLevel(path, 1, kRate, frames, value));
        return path;
    }
    // Runs the main run loop's posted work (as its passes would) until `count` completions
    // arrived; `meanwhile` runs on the main thread between passes.
    bool waitForCompletions(int count, const std::function<void()>& meanwhile = {}) {
        return waitFor([&] {
            if (meanwhile) meanwhile();
            RunLoop::getMain()->runPostedWork();
            return completions >= count;
        });
    }
    Mix render(int frames) { return audiotest::render(engine->openALDevice(), frames); }

    TempDir dir;
    std::unique_ptr<AOSoundEngine> engine;
    int completions = 0;
    std::vector<std::thread::id> completionThreads;
};

TEST_F(AsynchBufferLoaderThreadTest, LoadsEveryRequestWhileTheMainThreadPlaysAndReportsOnTheMainThread) {
    // Something already loaded keeps playing on the main thread during the load.
    ASSERT_TRUE(engine->loadBuffer(0, level("playing.wav", 0.1f)));
    const std::string bad = dir.file("bad.wav");
    std::ofstream(bad) << "RIFF, and then nothing of a sound";
    std::vector<AOBufferLoadRequest> requests;
    // Ids 1 to 6 get the level 0.05 × id, so id 4 plays at 0.2, as checked at the end.
    for (int id = 1; id <= 6; ++id) requests.emplace_back(id, level("l" + std::to_string(id) + ".wav", 0.05f * id));
    requests.emplace_back(90, level("far.wav", -0.5f));  // beyond the table: it grows meanwhile
    // A missing file and a truncated RIFF file are the two requests that fail.
    requests.emplace_back(7, dir.file("missing.wav"));
    requests.emplace_back(8, bad);
    engine->loadBuffersAsynchronously(std::move(requests));

    int plays = 0;
    ASSERT_TRUE(waitForCompletions(1, [&] {
        // Playing and rendering between passes keeps the main thread using the engine while the
        // loader fills buffers, and validating id 90 reads the table while it grows.
        const ALuint id = engine->playSound(0, 0, 1, 0, 1, false);
        EXPECT_NE(id, AO_SOUND_ID_MUTED);
        EXPECT_NE(id, AO_SOUND_ID_NO_SOURCE);
        engine->validateBufferId(90);
        render(64);
        ++plays;
    }));
    EXPECT_GT(plays, 0);
    // The whole batch of nine requests gives a single report.
    EXPECT_EQ(completions, 1);
    ASSERT_EQ(completionThreads.size(), 1u);
    EXPECT_EQ(completionThreads[0], std::this_thread::get_id());
    EXPECT_FLOAT_EQ(engine->asynchLoadProgress(), 1.0f);

    EXPECT_EQ(engine->bufferTotal(), 96);
    for (int id = 1; id <= 6; ++id) EXPECT_TRUE(engine->validateBufferId(id)) << id;
    EXPECT_TRUE(engine->validateBufferId(90));
    // Failures leave their ids unplayable and stop nothing else.
    EXPECT_FALSE(engine->validateBufferId(7));
    EXPECT_FALSE(engine->validateBufferId(8));
    EXPECT_EQ(engine->playSound(7, 0, 1, 0, 1, false), AO_SOUND_ID_MUTED);
    EXPECT_EQ(engine->playSound(8, 0, 1, 0, 1, false), AO_SOUND_ID_MUTED);

    engine->stopAllSounds();
    ASSERT_TRUE(alIsSource(engine->playSound(90, 0, 1, -1, 1, false)));
    // The sample at frame 3000 matches the file's level, showing that the buffer holds that file's
    // data.
    EXPECT_NEAR(render(4096).at(3000, 0), -0.5, 1e-3);
    engine->stopAllSounds();
    ASSERT_TRUE(alIsSource(engine->playSound(4, 0, 1, -1, 1, false)));
    EXPECT_NEAR(render(4096).at(3000, 0), 0.2, 1e-3);
}

TEST_F(AsynchBufferLoaderThreadTest, TheReportWaitsForTheMainRunLoop) {
    std::vector<AOBufferLoadRequest> requests;
    requests.emplace_back(0, level("a.wav", 0.1f, 100));
    engine->loadBuffersAsynchronously(std::move(requests));
    // Progress reaches 1 on the loader's side, but the report waits in the main run loop's posted
    // work, so with no pass run for 20 ms none has arrived.
    ASSERT_TRUE(waitFor([&] { return engine->asynchLoadProgress() == 1.0f; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(completions, 0);
    ASSERT_TRUE(waitForCompletions(1));
    EXPECT_TRUE(engine->validateBufferId(0));
}

TEST_F(AsynchBufferLoaderThreadTest, EachLoadReportsOnceAndAnEmptyLoadReportsToo) {
    for (int round = 0; round < 3; ++round) {
        std::vector<AOBufferLoadRequest> requests;
        requests.emplace_back(round, level("r" + std::to_string(round) + ".wav", 0.1f, 100));
        engine->loadBuffersAsynchronously(std::move(requests));
    }
    // An empty request list still posts its own report, so four loads give four reports.
    engine->loadBuffersAsynchronously({});
    ASSERT_TRUE(waitForCompletions(4));
    // The extra wait and pass show that no duplicate report arrives later.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    RunLoop::getMain()->runPostedWork();
    EXPECT_EQ(completions, 4);
    for (int id = 0; id < 3; ++id) EXPECT_TRUE(engine->validateBufferId(id));
    EXPECT_FLOAT_EQ(engine->asynchLoadProgress(), 1.0f);
}

TEST_F(AsynchBufferLoaderThreadTest, ProgressOnlyGrowsToOne) {
    std::vector<AOBufferLoadRequest> requests;
    for (int id = 0; id < 8; ++id) requests.emplace_back(id, level("p" + std::to_string(id) + ".wav", 0.1f));
    engine->loadBuffersAsynchronously(std::move(requests));
    float last = 0.0f;
    ASSERT_TRUE(waitForCompletions(1, [&] {
        // Read on the main thread between passes, each value must be no lower than the last and
        // never above 1.
        const float now = engine->asynchLoadProgress();
        EXPECT_GE(now, last);
        EXPECT_LE(now, 1.0f);
        last = now;
    }));
    EXPECT_FLOAT_EQ(engine->asynchLoadProgress(), 1.0f);
}

TEST_F(AsynchBufferLoaderThreadTest, TheEngineWaitsForALoadInFlight) {
    std::vector<AOBufferLoadRequest> requests;
    for (int id = 0; id < 12; ++id) requests.emplace_back(id + 60, level("w" + std::to_string(id) + ".wav", 0.1f, 4 * kRate));
    engine->loadBuffersAsynchronously(std::move(requests));
    // Resetting the engine straight after queuing twelve four-second files destroys it during the
    // load, where ThreadSanitizer reports any race between the two.
    engine.reset();
    // The report still comes, with nothing left to point at.
    ASSERT_TRUE(waitForCompletions(1));
}
