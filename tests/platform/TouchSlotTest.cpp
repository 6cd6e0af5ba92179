/*
 * Feeds raw touches into a minimal view and records what the director's event dispatcher delivers
 * to an all-at-once touch listener. The view converts window points to design coordinates. It
 * gives each new finger identity the lowest free of five slots, and that slot becomes the Touch
 * id. Fingers without a slot, repeated downs and unknown identities dispatch nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tovik/director/Director.h"
#include "tovik/base/EventDispatcher.h"
#include "tovik/base/EventListenerTouchAllAtOnce.h"
#include "tovik/base/Touch.h"
#include "tovik/platform/GLViewProtocol.h"

namespace tovik {
namespace {

// Overrides only the four view methods these tests need; isOpenGLReady reports false, so only the
// frame and resolution logic run.
class FrameOnlyView : public GLViewProtocol {
public:
    void end() override {}
    bool isOpenGLReady() override { return false; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

// Records every touch phase as "phase:slot@x,y" lines.
class TouchSlotTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Fit scales by min(640/640, 1136/960) = 1, leaving 1136 - 960 = 176 rows split evenly
        // above and below, hence the 88.
        _view.setFrameSize(640, 1136);
        _view.setDesignResolutionSize(640, 960, ResolutionPolicy::Fit);  // viewport at y = 88
        EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
        dispatcher->setEnabled(true);
        auto* listener = EventListenerTouchAllAtOnce::create();
        // Builds one callback per phase; phase points at a string literal, so capturing the
        // pointer is enough. Coordinates are truncated to int for the log.
        auto record = [this](const char* phase) {
            return [this, phase](const std::vector<Touch*>& touches, Event*) {
                for (Touch* touch : touches) {
                    const Vec2 p = touch->getLocationInView();
                    _log.push_back(std::string(phase) + ":" + std::to_string(touch->getId()) + "@" +
                                   std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y)));
                }
            };
        };
        listener->onTouchesBegan = record("began");
        listener->onTouchesMoved = record("moved");
        listener->onTouchesEnded = record("ended");
        listener->onTouchesCancelled = record("cancelled");
        dispatcher->addEventListenerWithFixedPriority(listener, 1);
    }
    void TearDown() override {
        // Lift whatever is still down so the process-wide slots are free for the next test:
        // every identity the tests here put down (1 to 16).
        intptr_t all[16];
        for (int i = 0; i < 16; ++i) all[i] = i + 1;
        const float zero[16] = {};
        // Positions don't matter here, so one zero array serves for both x and y.
        _view.handleTouchesCancel(16, all, zero, zero);
        Director* director = Director::getInstance();
        director->end();
        director->mainLoop();
    }
    // Each helper passes one finger as one-element arrays built from its own parameters.
    void down(intptr_t id, float x, float y) { _view.handleTouchesBegin(1, &id, &x, &y); }
    void move(intptr_t id, float x, float y) { _view.handleTouchesMove(1, &id, &x, &y); }
    void up(intptr_t id, float x, float y) { _view.handleTouchesEnd(1, &id, &x, &y); }

    FrameOnlyView _view;
    std::vector<std::string> _log;
};

TEST_F(TouchSlotTest, PointsArriveInDesignCoordinates) {
    // 188 - 88 = 100, 1000 - 88 = 912, 1048 - 88 = 960; x is unchanged at scale 1, and identity 7
    // takes slot 0.
    down(7, 100, 188);
    move(7, 120, 1000);
    up(7, 130, 1048);
    EXPECT_EQ(_log, (std::vector<std::string>{"began:0@100,100", "moved:0@120,912", "ended:0@130,960"}));
}

TEST_F(TouchSlotTest, SixthFingerIsIgnoredForItsWholeLife) {
    const intptr_t ids[] = {11, 12, 13, 14, 15, 16};
    const float xs[] = {0, 1, 2, 3, 4, 5};
    const float ys[] = {88, 88, 88, 88, 88, 88};
    // All six go down in one call; only five slots exist, so identity 16 gets none.
    _view.handleTouchesBegin(6, ids, xs, ys);
    ASSERT_EQ(_log.size(), 5u);
    // The fifth finger, at x = 4 and y = 88 - 88 = 0, holds slot 4.
    EXPECT_EQ(_log[4], "began:4@4,0");
    _log.clear();
    move(16, 50, 88);
    up(16, 50, 88);
    EXPECT_TRUE(_log.empty()) << "the sixth finger has no slot, so nothing of it is dispatched";
}

TEST_F(TouchSlotTest, SlotsAreReusedLowestFirst) {
    down(1, 0, 88);
    down(2, 0, 88);
    down(3, 0, 88);
    up(2, 0, 88);
    // Identities 1, 2 and 3 hold slots 0, 1 and 2; lifting 2 frees slot 1, which identity 4 takes
    // ahead of slot 3.
    down(4, 10, 88);
    EXPECT_EQ(_log.back(), "began:1@10,0") << "the freed slot 1 is the lowest free one";
}

TEST_F(TouchSlotTest, UnknownAndRepeatedFingersDispatchNothing) {
    down(1, 0, 88);
    _log.clear();
    // A second down for an identity that already holds a slot is ignored, as are moves and ends of
    // identities never put down.
    down(1, 5, 88);
    move(99, 5, 88);
    up(98, 5, 88);
    EXPECT_TRUE(_log.empty());
}

TEST_F(TouchSlotTest, EndedTouchIsReleasedAfterItsDispatch) {
    Touch* kept = nullptr;
    auto* listener = EventListenerTouchAllAtOnce::create();
    // A second listener at priority 2 retains the ended touch so its reference count can be read
    // after the view is done with it.
    listener->onTouchesEnded = [&](const std::vector<Touch*>& touches, Event*) {
        kept = touches.front();
        kept->retain();
    };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 2);
    down(1, 0, 88);
    up(1, 3, 90);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->getReferenceCount(), 1u) << "the view let go; the listener's reference is the last";
    kept->release();
}

}  // namespace
}  // namespace tovik
