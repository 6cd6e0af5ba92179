// The video view on GStreamer: a clip made at build time plays headless, its events reach the
// owner in order, its frames reach the texture and the screen (aspect-fit when the ratio is
// kept), it seeks and pauses; missing and unplayable files are refused without a play event.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <functional>
#include <thread>
#include <vector>

#include "WidgetTestSupport.h"
#include "ads/LocalHttpServer.h"
#include "platform/ScratchDirectory.h"
#include "tovik/base/Scheduler.h"
#include "tovik/platform/linux/TKEAGLView.h"
#include "tovik/renderer/Texture2D.h"
#include "tovik/ui/linux/TKMoviePlayerController.h"
#include "tovik/ui/linux/UIVideoViewWrapperIos.h"

namespace tovik {
namespace {

using ui::TKMoviePlayerController;
using ui::UIVideoViewWrapperIos;

class RecordingPlayer : public ui::TKVideoPlayerOwner {
public:
    void onPlayEvent(int event) override { events.push_back(event); }
    std::vector<int> events;
};

class VideoViewTest : public testing::WidgetTest {
protected:
    void SetUp() override {
        testing::WidgetTest::SetUp();
        wrapper = UIVideoViewWrapperIos::init(&owner);
        wrapper->retain();
    }
    void TearDown() override {
        wrapper->release();
        testing::WidgetTest::TearDown();
    }

    // Steps the director's scheduler (and so the player) until `done`. The clip plays in real
    // time, half a second of it; the one-minute bound only stops a hang, as a busy machine can
    // stretch the playing many times over.
    bool runUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            Director::getInstance()->getScheduler()->update(1.0f / 60);
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    void runFor(int milliseconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        runUntil([until] { return std::chrono::steady_clock::now() >= until; });
    }
    bool sawEvent(int event) const {
        return std::find(owner.events.begin(), owner.events.end(), event) != owner.events.end();
    }

    RecordingPlayer owner;
    UIVideoViewWrapperIos* wrapper = nullptr;
};

TEST_F(VideoViewTest, PlaysToTheEndWithItsEventsInOrder) {
    wrapper->setFrame(0, 0, 32, 24);
    wrapper->setURL(0, TOVIK_TEST_CLIP);
    ASSERT_NE(wrapper->getMoviePlayer(), nullptr);
    wrapper->play();
    ASSERT_TRUE(runUntil([this] { return sawEvent(3); })) << "never finished";
    EXPECT_EQ(owner.events, (std::vector<int>{0, 1, 3}));

    // Played again from the start.
    owner.events.clear();
    wrapper->play();
    ASSERT_TRUE(runUntil([this] { return sawEvent(0); }));
    wrapper->stop();
    runFor(50);
    EXPECT_EQ(owner.events, (std::vector<int>{0, 2}));  // the stopped video's finish is no completion
}

TEST_F(VideoViewTest, PausesResumesAndSeeks) {
    wrapper->setURL(0, TOVIK_TEST_CLIP);
    ASSERT_NE(wrapper->getMoviePlayer(), nullptr);
    wrapper->resume();  // not paused: nothing
    runFor(50);
    EXPECT_TRUE(owner.events.empty());

    wrapper->play();
    ASSERT_TRUE(runUntil([this] { return sawEvent(0); }));
    wrapper->pause();
    ASSERT_TRUE(runUntil([this] { return sawEvent(1); }));
    wrapper->seekTo(0.4f);
    ASSERT_TRUE(runUntil([this] { return wrapper->getMoviePlayer()->getCurrentPlaybackTime() > 0.35; }));
    EXPECT_LT(wrapper->getMoviePlayer()->getCurrentPlaybackTime(), 0.45);
    wrapper->resume();
    ASSERT_TRUE(runUntil([this] { return sawEvent(3); }));
    EXPECT_EQ(owner.events, (std::vector<int>{0, 1, 0, 1, 3}));
}

TEST_F(VideoViewTest, FramesReachTheTextureAndTheScreen) {
    // A 4:3 clip in a 64 x 24 frame at the window's top: aspect-fit centres a 32 x 24 picture.
    wrapper->setFrame(0, 0, 64, 24);
    wrapper->setKeepRatioEnabled(true);
    wrapper->setURL(0, TOVIK_TEST_CLIP);
    ASSERT_NE(wrapper->getMoviePlayer(), nullptr);
    wrapper->play();
    ASSERT_TRUE(runUntil([this] { return wrapper->getMoviePlayer()->getTexture() != nullptr; }));
    EXPECT_EQ(wrapper->getMoviePlayer()->getVideoWidth(), 32);
    EXPECT_EQ(wrapper->getMoviePlayer()->getVideoHeight(), 24);
    EXPECT_TRUE(wrapper->getVideoRectInDesignPoints().equals(Rect(16, 40, 32, 24)));

    gl->beginFrame();
    wrapper->draw();
    std::vector<uint8_t> rgba;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(gl->view()->readPixels(rgba, width, height));
    auto at = [&](int x, int yFromTop) { return &rgba[static_cast<size_t>((yFromTop * width + x) * 4)]; };
    EXPECT_GT(at(32, 12)[1], 200);  // green, as encoded
    EXPECT_LT(at(32, 12)[0], 60);
    EXPECT_LT(at(8, 12)[1], 10);  // the bars beside a kept ratio stay black
    EXPECT_LT(at(32, 40)[1], 10);  // below the frame

    wrapper->setKeepRatioEnabled(false);  // stretched over the whole frame
    EXPECT_TRUE(wrapper->getVideoRectInDesignPoints().equals(Rect(0, 40, 64, 24)));
    wrapper->setVisible(false);
    gl->beginFrame();
    wrapper->draw();
    ASSERT_TRUE(gl->view()->readPixels(rgba, width, height));
    EXPECT_LT(at(32, 12)[1], 10);
    wrapper->setFullScreenEnabled(true);
    EXPECT_TRUE(wrapper->isFullScreenEnabled());
    EXPECT_TRUE(wrapper->getVideoRectInDesignPoints().equals(Rect(0, 0, 64, 64)));
}

TEST_F(VideoViewTest, MissingAndUnplayableFilesSendNoPlayEvent) {
    // A file that isn't there: no player at all.
    wrapper->setURL(0, "/no/such/clip.ogv");
    EXPECT_EQ(wrapper->getMoviePlayer(), nullptr);
    wrapper->play();
    wrapper->seekTo(1);
    EXPECT_FALSE(wrapper->isFullScreenEnabled());

    // A file that isn't a video: the pipeline's error is logged and the player stays stopped.
    testing::ScratchDirectory scratch;
    const std::string text = scratch.write("notes.ogv", "these are not the frames you are looking for\n");
    wrapper->setURL(0, text);
    ASSERT_NE(wrapper->getMoviePlayer(), nullptr);
    wrapper->play();
    ASSERT_TRUE(runUntil([this] { return !wrapper->getMoviePlayer()->getError().empty(); }));
    runFor(50);
    EXPECT_TRUE(owner.events.empty());
    EXPECT_EQ(wrapper->getMoviePlayer()->getPlaybackState(), TKMoviePlayerController::PlaybackState::Stopped);
    EXPECT_EQ(wrapper->getMoviePlayer()->getTexture(), nullptr);
}

TEST_F(VideoViewTest, PlaysANetworkStream) {
    std::ifstream file(TOVIK_TEST_CLIP, std::ios::binary);
    const std::string clip((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(clip.empty());
    testhttp::LocalHttpServer server({{"/green.ogv", {200, clip, "Content-Type: video/ogg\r\nAccept-Ranges: none\r\n"}}});
    wrapper->setURL(1, server.baseURL() + "/green.ogv");
    ASSERT_NE(wrapper->getMoviePlayer(), nullptr);
    EXPECT_EQ(wrapper->getMoviePlayer()->getSourceType(), TKMoviePlayerController::SourceType::Streaming);
    wrapper->play();
    ASSERT_TRUE(runUntil([this] { return sawEvent(3); })) << wrapper->getMoviePlayer()->getError();
    EXPECT_EQ(owner.events, (std::vector<int>{0, 1, 3}));
    EXPECT_NE(wrapper->getMoviePlayer()->getTexture(), nullptr);
    EXPECT_FALSE(server.requestedPaths().empty());
}

TEST_F(VideoViewTest, RelativePathsAreFoundAmongTheResources) {
    EXPECT_EQ(UIVideoViewWrapperIos::fullPathFromRelativePath("/abs/clip.ogv"), "/abs/clip.ogv");
    EXPECT_EQ(UIVideoViewWrapperIos::fullPathFromRelativePath("videos/none.ogv"), "videos/none.ogv");
}

}  // namespace
}  // namespace tovik
