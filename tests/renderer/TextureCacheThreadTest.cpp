// Asynchronous loading: the loader thread decodes, the poller answers one request per frame on
// the main thread. Frames are driven by hand through the director's scheduler. Also run under
// ThreadSanitizer, which checks the queues' locks and the lock around the texture map.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "renderer/GLEnvironment.h"
#include "renderer/NoCurrentGLContext.h"
#include "renderer/TextureFiles.h"
#include "tovik/base/BackgroundThread.h"
#include "tovik/director/Director.h"
#include "tovik/base/Scheduler.h"
#include "tovik/renderer/Texture2D.h"
#include "tovik/renderer/TextureCache.h"

namespace tovik {
namespace {

struct Answer {
    std::string name;
    Texture2D* texture;
    int frame;
};

class TextureCacheThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::glContext();
        _cache = new TextureCache();
    }
    void TearDown() override {
        _cache->waitForQuit();
        // Answers still waiting keep the poller scheduled; it goes with the cache.
        Director::getInstance()->getScheduler()->unscheduleAllForTarget(_cache);
        _cache->release();
    }

    TextureCache::Callback record(const std::string& name) {
        return [this, name](Texture2D* texture) { _answers.push_back({name, texture, _frame}); };
    }

    // Runs one frame of the scheduler.
    void frame() {
        ++_frame;
        Director::getInstance()->getScheduler()->update(1.0f / 60);
    }

    // Runs frames until no request is outstanding, giving the loader time between them.
    void runUntilAnswered() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (_cache->getOutstandingRequestCount() > 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            frame();
        }
        ASSERT_EQ(_cache->getOutstandingRequestCount(), 0) << "requests still waiting after 20 s";
    }

    // Waits until the loader has had time to decode what was queued (the images are tiny).
    static void letTheLoaderWork() { std::this_thread::sleep_for(std::chrono::milliseconds(200)); }

    testing::TextureFiles _files;
    TextureCache* _cache = nullptr;
    std::vector<Answer> _answers;
    int _frame = 0;
};

TEST_F(TextureCacheThreadTest, TwoRequestsForOneFileDecodeOnceAndAnswerOnConsecutiveFrames) {
    const std::string path = _files.writePng("one.png", 3, 3);
    _cache->addImageAsync(path, record("first"));
    _cache->addImageAsync(path, record("second"));
    EXPECT_EQ(_cache->getOutstandingRequestCount(), 2);
    letTheLoaderWork();
    runUntilAnswered();
    ASSERT_EQ(_answers.size(), 2u);
    EXPECT_EQ(_answers[0].name, "first");
    EXPECT_EQ(_answers[1].name, "second");
    EXPECT_EQ(_answers[1].frame, _answers[0].frame + 1);
    ASSERT_NE(_answers[0].texture, nullptr);
    EXPECT_EQ(_answers[0].texture, _answers[1].texture);
    EXPECT_EQ(_cache->getTextureForKey(path), _answers[0].texture);
    EXPECT_EQ(_cache->getOutstandingRequestCount(), 0);

    // Cached now: the callback comes at once.
    _cache->addImageAsync(path, record("cached"));
    ASSERT_EQ(_answers.size(), 3u);
    EXPECT_EQ(_answers[2].texture, _answers[0].texture);
    EXPECT_EQ(_answers[2].frame, _frame);
}

TEST_F(TextureCacheThreadTest, UndecodableFilesAnswerNullAndThePollerStops) {
    const std::string path = _files.writeBytes("bad.png", {1, 2, 3});
    _cache->addImageAsync(path, record("bad"));
    runUntilAnswered();
    ASSERT_EQ(_answers.size(), 1u);
    EXPECT_EQ(_answers[0].texture, nullptr);
    const int answeredAt = _frame;
    frame();
    frame();
    EXPECT_EQ(_answers.size(), 1u);
    EXPECT_EQ(_frame, answeredAt + 2);
    EXPECT_EQ(_cache->getTextureForKey(path), nullptr);
}

TEST_F(TextureCacheThreadTest, AFailedUploadAnswersNullAndKeepsNothing) {
    const std::string path = _files.writePng("lost.png", 2, 2);
    _cache->addImageAsync(path, record("lost"));
    {
        testing::NoCurrentGLContext noContext;
        runUntilAnswered();
    }
    ASSERT_EQ(_answers.size(), 1u);
    EXPECT_EQ(_answers[0].texture, nullptr);
    EXPECT_EQ(_cache->getTextureForKey(path), nullptr);
}

TEST_F(TextureCacheThreadTest, UnboundRepliesAreAnsweredSilentlyAndStillCached) {
    const std::string kept = _files.writePng("kept.png", 2, 2);
    const std::string dropped = _files.writePng("dropped.png", 2, 2);
    const std::string alsoDropped = _files.writePng("also.png", 2, 2);
    _cache->addImageAsync(dropped, record("dropped"));
    _cache->addImageAsync(kept, record("kept"));
    letTheLoaderWork();
    _cache->unbindImageAsync(dropped);
    runUntilAnswered();
    ASSERT_EQ(_answers.size(), 1u);
    EXPECT_EQ(_answers[0].name, "kept");
    EXPECT_NE(_cache->getTextureForKey(dropped), nullptr);

    _cache->addImageAsync(alsoDropped, record("also"));
    letTheLoaderWork();
    _cache->unbindAllImageAsync();
    runUntilAnswered();
    EXPECT_EQ(_answers.size(), 1u);
    EXPECT_NE(_cache->getTextureForKey(alsoDropped), nullptr);
}

TEST_F(TextureCacheThreadTest, ManyRequestsWhileTheMainThreadChangesTheMap) {
    constexpr int kFiles = 12;
    std::vector<std::string> paths;
    for (int i = 0; i < kFiles; ++i) paths.push_back(_files.writePng("many" + std::to_string(i) + ".png", 8, 8));
    const std::string churn = _files.writePng("churn.png", 4, 4);

    for (int i = 0; i < kFiles; ++i) _cache->addImageAsync(paths[size_t(i)], record(paths[size_t(i)]));
    // The loader reads the map while the main thread adds and removes entries.
    for (int round = 0; round < 50; ++round) {
        ASSERT_NE(_cache->addImage(churn), nullptr);
        _cache->removeTextureForKey(churn);
        frame();
    }
    runUntilAnswered();

    ASSERT_EQ(_answers.size(), size_t(kFiles));
    for (int i = 0; i < kFiles; ++i) {
        EXPECT_EQ(_answers[size_t(i)].name, paths[size_t(i)]) << "answered in the order the loader finished";
        EXPECT_NE(_answers[size_t(i)].texture, nullptr);
        EXPECT_EQ(_cache->getTextureForKey(paths[size_t(i)]), _answers[size_t(i)].texture);
        if (i > 0) {
            EXPECT_GT(_answers[size_t(i)].frame, _answers[size_t(i) - 1].frame) << "one per frame";
        }
    }
}

TEST_F(TextureCacheThreadTest, QuittingWithRequestsQueuedStopsTheLoader) {
    const size_t threadsBefore = BackgroundThread::runningCount();
    constexpr int kRequests = 5;
    std::vector<std::string> paths;
    for (int i = 0; i < kRequests; ++i) paths.push_back(_files.writePng("q" + std::to_string(i) + ".png", 16, 16));
    for (const std::string& path : paths) _cache->addImageAsync(path, record(path));
    EXPECT_EQ(BackgroundThread::runningCount(), threadsBefore + 1) << "the loader runs";

    // Quitting joins the loader once it has decoded what was queued.
    _cache->waitForQuit();
    EXPECT_EQ(BackgroundThread::runningCount(), threadsBefore) << "the loader has left";
    _cache->waitForQuit();  // a second call finds no thread to wait for

    // Every reply is queued already: with no time given to any thread, the poller answers one a
    // frame, each with its texture.
    for (int i = 0; i < kRequests + 1 && _cache->getOutstandingRequestCount() > 0; ++i) frame();
    EXPECT_EQ(_cache->getOutstandingRequestCount(), 0);
    ASSERT_EQ(_answers.size(), size_t(kRequests));
    for (int i = 0; i < kRequests; ++i) {
        EXPECT_EQ(_answers[size_t(i)].name, paths[size_t(i)]) << "answered in the order queued";
        EXPECT_NE(_answers[size_t(i)].texture, nullptr) << paths[size_t(i)];
        if (i > 0) {
            EXPECT_EQ(_answers[size_t(i)].frame, _answers[size_t(i) - 1].frame + 1);
        }
    }
}

}  // namespace
}  // namespace tovik
