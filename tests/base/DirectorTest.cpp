/*
 * Exercises the director singleton on a virtual clock. SetUp installs the clock before fetching
 * the director, and tick() advances one display refresh and then runs one pass of the main loop,
 * so frame timing is exact and repeatable. TearDown calls end() and then mainLoop(), because the
 * purge only happens inside a main-loop pass; it then drains the autorelease pool, destroys
 * TKDirectorCaller and uninstalls the clock. Tests that purge part way through fetch
 * Director::getInstance() again, so TearDown has a live director to end. DirectorProjectionTest
 * adds a surfaceless EGL host and a view, and DirectorSceneTest logs scene life-cycle calls so
 * their order can be checked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "tovik/2d/ActionInterval.h"
#include "tovik/2d/SceneContext.h"
#include "tovik/2d/Scene.h"
#include "tovik/2d/TransitionFade.h"
#include "tovik/director/Director.h"
#include "tovik/base/EventCustom.h"
#include "tovik/base/EventDispatcher.h"
#include "tovik/base/EventListenerCustom.h"
#include "tovik/base/EventListenerTouchOneByOne.h"
#include "tovik/base/EventTouch.h"
#include "tovik/base/Scheduler.h"
#include "tovik/base/Touch.h"
#include "tovik/base/PoolManager.h"
#include "tovik/platform/Application.h"
#include "tovik/platform/GLView.h"
#include "tovik/platform/linux/EGLSurfacelessHost.h"
#include "tovik/platform/linux/TKDirectorCaller.h"
#include "tovik/platform/linux/TKEAGLView.h"
#include "tovik/platform/linux/VirtualClock.h"
#include "tovik/renderer/GroupCommand.h"
#include "tovik/renderer/RenderContext.h"

namespace tovik {
namespace {

// Records the animation intervals the director asks the platform for.
class RecordingApplication : public Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    // Appends rather than overwrites, so a test can check both how many interval requests were
    // made and their values, as the pause test does with a single 0.25.
    void setAnimationInterval(double interval) override { intervals.push_back(interval); }
    std::vector<double> intervals;
};

class DirectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock goes in before the director is fetched. The director reads time from the
        // current clock, and without one it draws no frame, as WithoutAClockNothingIsDrawn shows.
        Clock::setCurrent(&_clock);
        _director = static_cast<DisplayLinkDirector*>(Director::getInstance());
    }
    void TearDown() override {
        // end() only asks for the purge; the mainLoop() pass after it carries it out, as the purge
        // tests below check.
        _director->end();
        _director->mainLoop();
        // The view made in SetUp is still in the pool; it must go before the GL host does.
        PoolManager::getInstance()->getCurrentPool()->clear();
        TKDirectorCaller::destroy();
        // Uninstalls the fixture's clock so the current clock is never left pointing at a member
        // of a destroyed fixture.
        Clock::setCurrent(nullptr);
    }
    // One display refresh, then one tick of the main loop.
    void tick() {
        // Advances the virtual clock by one refresh, which the timing tests show is 1/60 s.
        _clock.waitForNextRefresh();
        _director->mainLoop();
    }

    VirtualClock _clock;
    RecordingApplication _application;
    // Replaced after each purge inside a test, since the purged director is gone and TearDown must
    // end the one now in place.
    DisplayLinkDirector* _director = nullptr;
};

// A group command that outlives the director has no queue left to give back: destroying it
// must not make a new director.
TEST_F(DirectorTest, AGroupCommandDestroyedAfterAPurgeBringsNoDirectorUp) {
    // Made while the first director's renderer is installed, so it takes its id from that
    // renderer.
    auto group = std::make_unique<GroupCommand>();
    _director->end();
    _director->mainLoop();
    ASSERT_EQ(RenderContext::getIfInstalled(), nullptr) << "the purge leaves no context installed";
    // Destroyed while no render context is installed; the check below shows no context came back,
    // so no director was brought up by it.
    group.reset();
    EXPECT_EQ(RenderContext::getIfInstalled(), nullptr);
    // A new director for TearDown to end.
    _director = static_cast<DisplayLinkDirector*>(Director::getInstance());  // for TearDown
}

// Ids are per renderer: a group command made before a purge gives its id back to the renderer
// it came from, whether it is destroyed or takes an id afresh, never to the one after it.
TEST_F(DirectorTest, AGroupCommandGivesItsIdBackOnlyToItsOwnRenderer) {
    // Both take ids from the first renderer: destroyed gets 1 and renewed gets 2, as the
    // assertions after the purge show.
    auto destroyed = std::make_unique<GroupCommand>();
    auto renewed = std::make_unique<GroupCommand>();
    _director->end();
    _director->mainLoop();
    // Brings up the second director and its renderer, which counts ids from 1 again.
    _director = static_cast<DisplayLinkDirector*>(Director::getInstance());

    GroupCommand fresh;
    ASSERT_EQ(fresh.getRenderQueueID(), destroyed->getRenderQueueID()) << "the new renderer counts from 1 again";
    // destroyed gives its 1 back to the purged renderer. Had the 1 gone to the new renderer, next
    // could reuse it and equal fresh.
    destroyed.reset();
    GroupCommand next;
    EXPECT_NE(next.getRenderQueueID(), fresh.getRenderQueueID());
    // next gets 2 from the new renderer, the same number that renewed still holds from the old
    // one.
    ASSERT_EQ(next.getRenderQueueID(), renewed->getRenderQueueID());
    // Taking an id afresh hands renewed's old 2 back to the old renderer and draws a new id,
    // neither 1 nor 2, from the current renderer.
    renewed->init(0);
    EXPECT_NE(renewed->getRenderQueueID(), next.getRenderQueueID());
    EXPECT_NE(renewed->getRenderQueueID(), fresh.getRenderQueueID());
}

TEST_F(DirectorTest, TimeStepStartsAtZeroAndNeverGoesBack) {
    _director->startAnimation();
    tick();
    EXPECT_EQ(_director->getDeltaTime(), 0.0f) << "the first frame after a start";
    EXPECT_EQ(_director->getTotalFrames(), 0u) << "and it is skipped";
    tick();
    // One refresh of the virtual clock is 1/60 s, and this is the first counted frame.
    EXPECT_NEAR(_director->getDeltaTime(), 1.0f / 60, 1e-6);
    EXPECT_EQ(_director->getTotalFrames(), 1u);
    // Steps the clock 2 s back, to before the time of the last frame.
    _clock.advanceMicroseconds(-2000000);
    tick();
    EXPECT_EQ(_director->getDeltaTime(), 0.0f) << "a clock step backwards is no time at all";
    // The frame after the backward step is not counted either: the count stays at 1.
    EXPECT_EQ(_director->getTotalFrames(), 1u);
    tick();
    EXPECT_NEAR(_director->getDeltaTime(), 1.0f / 60, 1e-6) << "measured from the step, not before it";
    // An extra 3 ms on top of the next refresh gives 1/60 + 0.003, about 0.01967 s.
    _clock.advanceMicroseconds(3000);
    tick();
    EXPECT_NEAR(_director->getDeltaTime(), 1.0f / 60 + 0.003f, 1e-6);
}

// The modules below the director find it only through their contexts: a scene made first thing
// after a purge must get a new director's services, not the purged one's.
TEST_F(DirectorTest, NodesFindTheDirectorThroughTheirContextAcrossAPurge) {
    Scene* before = Scene::create();
    // Before any purge, the scene's scheduler, action manager and dispatcher are the director's
    // own.
    EXPECT_EQ(before->getScheduler(), _director->getScheduler());
    EXPECT_EQ(before->getActionManager(), _director->getActionManager());
    EXPECT_EQ(before->getEventDispatcher(), _director->getEventDispatcher());
    // The current scene context hands out the same texture cache as the director.
    EXPECT_EQ(SceneContext::get()->getTextureCache(), _director->getTextureCache());

    _director->end();
    _director->mainLoop();
    // Created before Director::getInstance() is called again, so the scene, not the test, is the
    // first to need the new director's services after the purge.
    Scene* after = Scene::create();
    _director = static_cast<DisplayLinkDirector*>(Director::getInstance());
    // The director that getInstance() now returns owns the services the scene got.
    EXPECT_EQ(after->getScheduler(), _director->getScheduler());
    EXPECT_EQ(after->getEventDispatcher(), _director->getEventDispatcher());
    EXPECT_EQ(SceneContext::get()->getRenderer(), _director->getRenderer());
}

TEST_F(DirectorTest, SixtyRefreshesAreOneSecond) {
    _director->startAnimation();
    // The skipped first frame adds nothing to the total, so the 60 ticks below are the counted
    // ones.
    tick();
    float total = 0;
    for (int i = 0; i < 60; ++i) {
        tick();
        total += _director->getDeltaTime();
    }
    // Sixty steps of 1/60 s sum to 1 s; the tolerance covers float rounding in the running sum.
    EXPECT_NEAR(total, 1.0f, 1e-5);
    EXPECT_EQ(_director->getTotalFrames(), 60u);
}

TEST_F(DirectorTest, WithoutAClockNothingIsDrawn) {
    _director->startAnimation();
    // Removed after the start, so the loop has no time source for either pass.
    Clock::setCurrent(nullptr);
    _director->mainLoop();
    _director->mainLoop();
    EXPECT_EQ(_director->getTotalFrames(), 0u);
    EXPECT_EQ(_director->getDeltaTime(), 0.0f);
    // Puts the fixture's clock back for the rest of the test.
    Clock::setCurrent(&_clock);
}

TEST_F(DirectorTest, StoppedDirectorIgnoresTicks) {
    _director->startAnimation();
    tick();
    // The second tick is the only counted frame, because the first frame after a start is skipped.
    tick();
    _director->stopAnimation();
    // Ticks after stopAnimation() draw nothing, so the count stays at 1.
    tick();
    tick();
    EXPECT_EQ(_director->getTotalFrames(), 1u);
    EXPECT_TRUE(_director->isAnimationStopped());
}

TEST_F(DirectorTest, PauseSlowsToFourFramesAndResumeRestores) {
    _director->startAnimation();
    // Sets the interval that resume() must later restore.
    _director->setAnimationInterval(1.0 / 30);
    // Cleared so that only the requests made by pause() and resume() are left to compare.
    _application.intervals.clear();
    _director->resume();
    EXPECT_TRUE(_application.intervals.empty()) << "resume without pause does nothing";
    _director->pause();
    _director->pause();
    // pause() asks the platform for 0.25 s, which is four frames a second; the second pause() asks
    // for nothing more.
    EXPECT_EQ(_application.intervals, std::vector<double>{0.25}) << "a second pause does nothing";
    EXPECT_TRUE(_director->isPaused());
    _director->resume();
    EXPECT_DOUBLE_EQ(_director->getAnimationInterval(), 1.0 / 30) << "the interval from before the pause";
    EXPECT_FALSE(_director->isPaused());
    // Like a start, resume() makes the next frame a skipped one with a zero step.
    tick();
    EXPECT_EQ(_director->getDeltaTime(), 0.0f) << "the first frame after resume";
}

TEST_F(DirectorTest, IntervalSetWhileStoppedWaitsForTheNextStart) {
    _director->startAnimation();
    _director->stopAnimation();
    _application.intervals.clear();
    // While stopped, the interval is only stored; nothing reaches the platform.
    _director->setAnimationInterval(1.0 / 30);
    EXPECT_TRUE(_application.intervals.empty());
    _director->startAnimation();
    // startAnimation() passes on the stored 1/30.
    EXPECT_EQ(_application.intervals, std::vector<double>{1.0 / 30});
}

TEST_F(DirectorTest, EachDrawnFrameUpdatesThenSendsItsEvents) {
    std::vector<std::string> order;
    std::vector<float> steps;
    int target = 0;
    // Runs every frame for &target at priority 0, not paused. The lambda holds locals by
    // reference, so it is unscheduled before the test returns.
    _director->getScheduler()->schedulePerFrame([&](float dt) {
        order.push_back("update");
        steps.push_back(dt);
    }, &target, 0, false);
    EventDispatcher* dispatcher = _director->getEventDispatcher();
    // Enabled so the director's custom events reach the listeners added below.
    dispatcher->setEnabled(true);
    for (const char* name : {Director::EVENT_AFTER_UPDATE, Director::EVENT_AFTER_DRAW}) {
        dispatcher->addEventListenerWithFixedPriority(
            EventListenerCustom::create(name, [&order, name](EventCustom* event) {
                order.push_back(name);
                // Both events carry the director as their user data.
                EXPECT_EQ(event->getUserData(), Director::getInstance());
            }),
            1);
    }
    _director->startAnimation();
    tick();  // skipped: no time has passed since the start
    tick();
    // Within a counted frame the scheduler update comes first, then EVENT_AFTER_UPDATE, then
    // EVENT_AFTER_DRAW; the update is given the frame's step of 1/60 s.
    EXPECT_EQ(order, (std::vector<std::string>{"update", "director_after_update", "director_after_draw"}));
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_NEAR(steps[0], 1.0f / 60, 1e-6);

    order.clear();
    _director->pause();
    tick();  // skipped: pausing restarts the animation at 4 frames per second
    tick();
    EXPECT_EQ(order, std::vector<std::string>{"director_after_draw"}) << "paused: drawn, not updated";
    _director->getScheduler()->unscheduleAllForTarget(&target);
}

TEST_F(DirectorTest, MatrixStacks) {
    Mat4 translation;
    translation.translate(1, 2, 3);
    // Pushes a copy of the current top, identity here, so the pop below returns to it.
    _director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _director->multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, translation);
    // Two translations by (1, 2, 3) multiply to a z of 6, which is held in m[14].
    _director->multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, translation);
    EXPECT_FLOAT_EQ(_director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW).m[14], 6);
    // Popping restores the identity that was pushed from, so z falls back to 0.
    _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    EXPECT_FLOAT_EQ(_director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW).m[14], 0);
    _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    EXPECT_FLOAT_EQ(_director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW).m[0], 1)
        << "popping the last entry keeps a top to read";
    // loadMatrix replaces the texture stack's top; m[13] holds the y of 2.
    _director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE, translation);
    EXPECT_FLOAT_EQ(_director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE).m[13], 2);
    _director->loadMatrix(static_cast<MATRIX_STACK_TYPE>(7), translation);  // ignored
    // Takes the texture stack back to identity, undoing the loaded matrix, as the check after it
    // shows.
    _director->resetMatrixStack();
    EXPECT_FLOAT_EQ(_director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE).m[13], 0);
}

class DirectorProjectionTest : public DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        std::string error;
        // A failed host init stops SetUp, and the error text says why.
        ASSERT_TRUE(_host.init(&error)) << error;
        _view = TKEAGLView::viewWithFrame(&_host, 320, 480, 2);  // 640 x 960 pixels
        // Wraps the view in a GLView and gives it to the director; the projection, drawing and
        // scene tests need it.
        _director->setOpenGLView(GLView::createWithEAGLView(_view));
    }
    EGLSurfacelessHost _host;
    TKEAGLView* _view = nullptr;
};

TEST_F(DirectorProjectionTest, ConvertToGLFlipsYInTwoDimensions) {
    _director->setProjection(Director::Projection::_2D);
    // In 2D, x is unchanged and y is flipped against a height of 960: (0, 0) goes to (0, 960) and
    // (100, 200) to (100, 760).
    const Vec2 corner = _director->convertToGL(Vec2(0, 0));
    EXPECT_NEAR(corner.x, 0, 1e-3);
    EXPECT_NEAR(corner.y, 960, 1e-3);
    const Vec2 point = _director->convertToGL(Vec2(100, 200));
    EXPECT_NEAR(point.x, 100, 1e-3);
    EXPECT_NEAR(point.y, 760, 1e-3);
}

TEST_F(DirectorProjectionTest, ThreeDimensionalEyeShowsTheWindowPlane) {
    _director->setProjection(Director::Projection::_3D);
    // The plane z = 0 shows 2 tan 30 / 1.1566 = 0.99836 of the window's height.
    const float shown = 2 * std::tan(30 * 3.14159265f / 180) / 1.1566f;
    // With shown = 0.99836, the corner maps to about (320 − 319.47, 480 + 479.21), that is (0.53,
    // 959.21), while the centre maps to itself.
    const Vec2 corner = _director->convertToGL(Vec2(0, 0));
    EXPECT_NEAR(corner.y, 480 + shown * 480, 0.05);
    EXPECT_NEAR(corner.x, 320 - shown * 320, 0.05);
    const Vec2 centre = _director->convertToGL(Vec2(320, 480));
    EXPECT_NEAR(centre.x, 320, 1e-2);
    EXPECT_NEAR(centre.y, 480, 1e-2);
}

TEST_F(DirectorProjectionTest, FramesClearAndPresentThroughTheView) {
    _director->startAnimation();
    // Three ticks draw two frames, the first after the start being skipped.
    tick();
    tick();
    tick();
    EXPECT_EQ(_director->getTotalFrames(), 2u);
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    // Reads back the view's pixels: 640 wide, twice the 320-point width at scale 2.
    ASSERT_TRUE(_view->readPixels(pixels, width, height));
    EXPECT_EQ(width, 640);
    // Bytes 0 and 3 of the first pixel: a zero first channel and a fully opaque fourth one.
    EXPECT_EQ(pixels[3], 255) << "the clear colour is opaque black";
    EXPECT_EQ(pixels[0], 0);
}

// ---- Scene flow ----

using Log = std::vector<std::string>;

// Logs "<name>.<call>" for each life-cycle call and, while logDraws, "<name>.draw".
class RecordingScene : public Scene {
public:
    // Sets the scene up with init() and hands it to the autorelease pool, so the pool holds one
    // reference until it is next drained.
    static RecordingScene* create(const std::string& name, Log* log) {
        auto* scene = new RecordingScene(name, log);
        scene->init();
        scene->autorelease();
        return scene;
    }
    using Node::draw;
    // Records the call only while logDraws is set; nothing is actually drawn.
    void draw(Renderer*, const Mat4&, uint32_t) override {
        if (logDraws) record("draw");
    }
    void onEnter() override {
        // Each hook logs before calling Scene's own, so the log shows the order in which the
        // director makes these calls.
        record("onEnter");
        Scene::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        record("onEnterTransitionDidFinish");
        Scene::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        record("onExitTransitionDidStart");
        Scene::onExitTransitionDidStart();
    }
    void onExit() override {
        record("onExit");
        Scene::onExit();
    }
    void cleanup() override {
        record("cleanup");
        Scene::cleanup();
    }
    // Turned off by tests that tick through a whole fade, to keep draws out of the logs they
    // compare.
    bool logDraws = true;

private:
    // Private, so scenes are made only through create(), which calls init() and autoreleases.
    RecordingScene(const std::string& name, Log* log) : _name(name), _log(log) {}
    void record(const char* call) { _log->push_back(_name + "." + call); }
    std::string _name;
    Log* _log;
};

// On a GL view, so that the fade's colour layer has its program.
class DirectorSceneTest : public DirectorProjectionTest {
protected:
    // Each scene logs into the fixture's shared log.
    RecordingScene* scene(const std::string& name) { return RecordingScene::create(name, &log); }
    // Runs the scene as at launch: the first tick after the start is skipped, the second switches.
    void launch(Scene* first) {
        _director->runWithScene(first);
        tick();
        tick();
        ASSERT_EQ(_director->getRunningScene(), first);
    }
    Log log;
};

TEST_F(DirectorSceneTest, FirstSceneEntersAtTheFirstDrawnFrameAndIsVisitedBeforeAfterVisit) {
    EventDispatcher* dispatcher = _director->getEventDispatcher();
    // Enabled so the EVENT_AFTER_VISIT listener below is served.
    dispatcher->setEnabled(true);
    dispatcher->addEventListenerWithFixedPriority(
        EventListenerCustom::create(Director::EVENT_AFTER_VISIT, [this](EventCustom*) { log.push_back("after_visit"); }),
        1);
    RecordingScene* a = scene("A");
    _director->runWithScene(a);
    // runWithScene() only makes the scene the next one; it starts running at the first counted
    // frame.
    EXPECT_EQ(_director->getNextScene(), a);
    EXPECT_EQ(_director->getRunningScene(), nullptr);
    // Two references: the pool's, from create(), and the scene stack's.
    EXPECT_EQ(a->getReferenceCount(), 2u) << "the stack holds it";
    tick();  // skipped: no time has passed since the start
    EXPECT_TRUE(log.empty());
    tick();
    // In one frame the scene enters, finishes its enter transition and is drawn, and only then is
    // EVENT_AFTER_VISIT sent.
    EXPECT_EQ(log, (Log{"A.onEnter", "A.onEnterTransitionDidFinish", "A.draw", "after_visit"}));
    EXPECT_EQ(_director->getRunningScene(), a);
    EXPECT_EQ(_director->getNextScene(), nullptr);
    EXPECT_EQ(a->getReferenceCount(), 2u) << "the stack and the director, the pool's reference gone";
}

TEST_F(DirectorSceneTest, ReplaceSceneKeepsOnlyTheLastRequestBeforeTheSwitch) {
    RecordingScene* a = scene("A");
    launch(a);
    RecordingScene* b = scene("B");
    RecordingScene* c = scene("C");
    log.clear();
    // B becomes the pending scene.
    _director->replaceScene(b);
    _director->replaceScene(b);
    EXPECT_TRUE(log.empty()) << "the pending scene again: nothing";
    // C displaces B before B ever ran, so B gets cleanup() only, with no exit calls.
    _director->replaceScene(c);
    EXPECT_EQ(log, Log{"B.cleanup"}) << "a pending scene that never ran is only cleaned up";
    ASSERT_EQ(_director->getScenesStack().size(), 1);
    EXPECT_EQ(_director->getScenesStack().at(0), c);
    // At the switch the running A exits and is cleaned up, then C enters and is drawn, all in this
    // frame.
    tick();
    EXPECT_EQ(log, (Log{"B.cleanup", "A.onExitTransitionDidStart", "A.onExit", "A.cleanup", "C.onEnter",
                        "C.onEnterTransitionDidFinish", "C.draw"}));

    // A pending scene that is also the running one is exited too.
    log.clear();
    _director->replaceScene(c);
    // D displaces the pending C, which is also the running scene, so C is exited and cleaned up at
    // once.
    _director->replaceScene(scene("D"));
    EXPECT_EQ(log, (Log{"C.onExit", "C.cleanup"}));
}

TEST_F(DirectorSceneTest, ChangeFromTheUpdateShowsInTheSameFrameOneFromATouchInTheNext) {
    launch(scene("A"));
    RecordingScene* b = scene("B");
    int target = 0;
    _director->getScheduler()->schedulePerFrame(
        [this, b](float) {
            // Asks for B only once; later frames find it already running.
            if (_director->getRunningScene() != b) _director->replaceScene(b);
        },
        &target, 0, false);
    log.clear();
    // The update runs before the frame switches scenes, so B is running and drawn in this same
    // frame.
    tick();
    EXPECT_EQ(_director->getRunningScene(), b);
    EXPECT_EQ(log.back(), "B.draw") << "visited in the frame that asked for it";
    _director->getScheduler()->unscheduleAllForTarget(&target);

    RecordingScene* c = scene("C");
    c->retain();  // the pool is cleared at every tick
    EventDispatcher* dispatcher = _director->getEventDispatcher();
    dispatcher->setEnabled(true);
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [this, c](Touch*, Event*) {
        _director->replaceScene(c);
        return true;
    };
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    Touch touch;
    // Touch id 0 at (1, 1).
    touch.setTouchInfo(0, 1, 1);
    EventTouch event;
    event.setEventCode(EventTouch::EventCode::BEGAN);
    event.setTouches({&touch});
    // Dispatched between ticks, as a platform touch would be; the listener's replaceScene() only
    // sets the next scene.
    dispatcher->dispatchEvent(&event);
    EXPECT_EQ(_director->getRunningScene(), b) << "between frames nothing switches";
    EXPECT_EQ(_director->getNextScene(), c);
    log.clear();
    // The next frame switches to C and draws it.
    tick();
    EXPECT_EQ(_director->getRunningScene(), c);
    EXPECT_EQ(log.back(), "C.draw");
    // Balances the retain above.
    c->release();
}

TEST_F(DirectorSceneTest, TransitionLeavesTheOutgoingSceneRunningAndDoesNotReenterTheIncoming) {
    RecordingScene* a = scene("A");
    // Held by the test so its reference count can be read after the transition ends.
    a->retain();
    launch(a);
    RecordingScene* b = scene("B");
    // A 10 s delay is still running when A is cleaned up, so the cleanup has to stop it.
    a->runAction(DelayTime::create(10));
    log.clear();
    _director->replaceScene(TransitionFade::create(0.5f, b));
    // First frame of the fade: A starts exiting and B enters, but only A is drawn.
    tick();
    // A is still drawn, under the transparent fade; B has entered but is hidden.
    EXPECT_EQ(log, (Log{"A.onExitTransitionDidStart", "B.onEnter", "A.draw"}));
    EXPECT_TRUE(a->isRunning());
    EXPECT_TRUE(b->isRunning());
    EXPECT_FALSE(_director->getEventDispatcher()->isEnabled()) << "no touch reaches either scene";

    a->logDraws = false;
    b->logDraws = false;
    log.clear();
    int frames = 1;
    // Bounded at 60 frames; the 0.5 s fade needs about 30 of them at 60 frames a second.
    while (_director->getRunningScene() != b && frames < 60) {
        tick();
        ++frames;
        // The dispatcher stays disabled through the fade and is enabled again in the frame B takes
        // over.
        EXPECT_EQ(_director->getEventDispatcher()->isEnabled(), _director->getRunningScene() == b);
    }
    ASSERT_EQ(_director->getRunningScene(), b);
    // A's exit, then B's arrival, then A's cleanup, which takes the action started on it.
    EXPECT_EQ(log, (Log{"A.onExit", "B.onEnterTransitionDidFinish", "A.cleanup"}));
    EXPECT_EQ(a->getNumberOfRunningActions(), 0);
    EXPECT_TRUE(a->isVisible()) << "shown again once handed over";
    EXPECT_EQ(a->getReferenceCount(), 1u) << "the transition let it go";
    // Drops the test's own reference.
    a->release();
}

TEST_F(DirectorSceneTest, LaunchThroughAFadeEntersTheFirstSceneOnce) {
    RecordingScene* b = scene("B");
    b->logDraws = false;
    TransitionFade* fade = TransitionFade::create(0.4f, b);
    ASSERT_NE(fade, nullptr);
    // The fade has to start from something; with no running scene it makes an empty scene of its
    // own.
    Scene* outgoing = fade->getOutScene();
    ASSERT_NE(outgoing, nullptr) << "nothing runs: the fade starts from an empty scene";
    EXPECT_NE(outgoing, static_cast<Scene*>(b));
    EXPECT_EQ(outgoing->getChildrenCount(), 0);
    // Launching with the fade sends the first run through the same transition path as a replace.
    _director->runWithScene(fade);
    // Bounded at 60 ticks; a 0.4 s fade needs about 24 counted frames.
    for (int i = 0; i < 60 && _director->getRunningScene() != b; ++i) tick();
    ASSERT_EQ(_director->getRunningScene(), b);
    // B enters once, with no second onEnter when the fade hands over.
    EXPECT_EQ(log, (Log{"B.onEnter", "B.onEnterTransitionDidFinish"}));
    EXPECT_TRUE(b->isRunning());
}

TEST_F(DirectorSceneTest, FadeCutShortLeavesNothingBehindThatHoldsIt) {
    launch(scene("A"));
    TransitionFade* fade = TransitionFade::create(0.5f, scene("B"));
    // Held by the test so its count can be checked after the fade is replaced.
    fade->retain();
    _director->replaceScene(fade);
    tick();
    tick();
    // After two ticks the fade is the running scene and is still fading.
    ASSERT_EQ(_director->getRunningScene(), fade);
    // Cut short: C replaces the fade before it has finished.
    _director->replaceScene(scene("C"));
    tick();
    // Replacing the fade turns the dispatcher back on after the fade had turned it off.
    EXPECT_TRUE(_director->getEventDispatcher()->isEnabled());
    EXPECT_EQ(fade->getReferenceCount(), 1u) << "its colour layer's unfinished actions let it go";
    fade->release();
}

TEST_F(DirectorSceneTest, NoTransitionForANullOrTheRunningScene) {
    // No transition is made without an incoming scene.
    EXPECT_EQ(TransitionFade::create(0.5f, nullptr), nullptr);
    RecordingScene* a = scene("A");
    launch(a);
    EXPECT_EQ(TransitionFade::create(0.5f, a), nullptr) << "it would be left exited at the end";
    // A null replacement is ignored: nothing is pending and A is still on the stack.
    _director->replaceScene(nullptr);
    EXPECT_EQ(_director->getNextScene(), nullptr);
    EXPECT_EQ(_director->getScenesStack().at(0), a);
}

TEST_F(DirectorSceneTest, PurgeExitsCleansUpAndReleasesTheRunningScene) {
    RecordingScene* a = scene("A");
    // Retained by the test so it can check that the purge lets go of it.
    a->retain();
    launch(a);
    log.clear();
    _director->end();
    _director->mainLoop();
    // The purge exits and cleans up the running scene.
    EXPECT_EQ(log, (Log{"A.onExit", "A.cleanup"}));
    EXPECT_EQ(a->getReferenceCount(), 1u) << "neither the director nor its stack holds it";
    a->release();
    _director = static_cast<DisplayLinkDirector*>(Director::getInstance());  // for TearDown
}

// A run that ends before the launch's fade started (no frame drawn: the scene never entered), or
// inside it (the incoming scene already entered): the incoming scene exits if it entered and is
// cleaned up with the transition, so the action it started lets its node go (held otherwise by
// the action manager, which the node holds in turn).
TEST_F(DirectorSceneTest, PurgeBeforeOrDuringTheLaunchFadeCleansUpTheIncomingScene) {
    // Each case purges after a given number of ticks and lists the calls the purge makes on B.
    const struct {
        const char* when;
        int ticks;
        Log calls;
    } cases[] = {
        {"during the fade", 5, {"B.onEnterTransitionDidFinish", "B.onExit", "B.cleanup"}},
        // On the director the purge above left, which has no view: nothing is drawn.
        {"before the first frame", 0, {"B.cleanup"}},
    };
    for (const auto& c : cases) {
        // Names the case in any failure message.
        SCOPED_TRACE(c.when);
        RecordingScene* b = scene("B");
        b->logDraws = false;
        Node* moving = new Node();  // this test's own reference
        b->addChild(moving);
        // The 10 s delay keeps moving in the action manager until something cleans it up.
        moving->runAction(DelayTime::create(10.0f));
        _director->runWithScene(TransitionFade::create(0.4f, b));
        for (int i = 0; i < c.ticks; ++i) tick();
        // Neither case lets the fade finish, so B is not yet the running scene.
        ASSERT_NE(_director->getRunningScene(), static_cast<Scene*>(b)) << "still fading";
        // B has entered only if a frame was drawn.
        ASSERT_EQ(b->isRunning(), c.ticks > 0);
        log.clear();
        _director->end();
        // The purge; the calls it makes on B are what the log now holds.
        _director->mainLoop();
        // Without a frame the pool still holds the transition, as the run's end drains it.
        PoolManager::getInstance()->getCurrentPool()->clear();
        EXPECT_EQ(log, c.calls);
        // Only the reference the test took with new Node() is left.
        EXPECT_EQ(moving->getReferenceCount(), 1u) << "neither the scene nor the action manager holds it";
        moving->release();
        _director = static_cast<DisplayLinkDirector*>(Director::getInstance());  // for TearDown
    }
}

}  // namespace
}  // namespace tovik
