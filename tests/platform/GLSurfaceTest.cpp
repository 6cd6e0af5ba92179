/*
 * Exercises the Linux GL surface stack on a surfaceless EGL host: TKEAGLView framebuffers and
 * their read-back, GLView wrapping such a view, scripted touches travelling through the director
 * to a listener, and GLView::create sized from DeviceProfile. Each fixture owns a host that is
 * initialised in SetUp and must outlive every view, because views are autoreleased and the pool is
 * drained in TearDown while the host still exists. A view made with viewWithFrame leaves its
 * context current, so plain GL calls that follow draw into it, and readPixels hands back RGBA rows
 * top first.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <string>
#include <vector>

#include "tovik/base/PoolManager.h"
#include "tovik/platform/GLView.h"
#include "tovik/platform/linux/EGLSurfacelessHost.h"
#include "tovik/platform/linux/TKEAGLView.h"

namespace tovik {
namespace {

// Each test gets its own surfaceless host; a failed init stops the test in SetUp, since every view
// below needs the host's context.
class GLSurfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(_host.init(&error)) << error;
    }
    // Views are autoreleased and make their host current when they go: the pool drains while
    // the host still exists.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
    EGLSurfacelessHost _host;
};

TEST_F(GLSurfaceTest, ViewSizesItsFramebufferInPixelsAndPresentsWhatWasDrawn) {
    // 100.7 points wide at scale 2 gives 200 pixels, not 201: the width is cut to whole points
    // (100) before it is scaled.
    TKEAGLView* view = TKEAGLView::viewWithFrame(&_host, 100.7f, 50, 2, "EAGLColorFormatRGBA8", 0x88F0);
    ASSERT_NE(view, nullptr);
    // viewWithFrame returns an autoreleased view; the extra reference keeps it alive until the
    // explicit release at the end of the test.
    view->retain();
    EXPECT_EQ(view->getWidth(), 200) << "whole points times the scale";
    EXPECT_EQ(view->getHeight(), 100);
    EXPECT_EQ(view->getSurfaceWidth(), 200);

    // Binding the view's own framebuffer makes the completeness check, the attachment queries and
    // the clears below apply to it.
    glBindFramebuffer(GL_FRAMEBUFFER, view->getDefaultFramebuffer());
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    GLint depthName = 0, stencilName = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &depthName);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &stencilName);
    EXPECT_NE(depthName, 0);
    EXPECT_EQ(depthName, stencilName) << "one depth-stencil buffer serves both";

    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The whole 200 x 100 buffer is cleared red, then the scissor limits the second clear to the
    // 10 x 10 block at GL's origin, which is the bottom-left, and turns it blue.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 10, 10);  // bottom-left corner in GL terms
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    view->swapBuffers();

    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(view->readPixels(pixels, width, height));
    ASSERT_EQ(width, 200);
    ASSERT_EQ(height, 100);
    // Index of pixel (x, y) in the top-first RGBA rows; for (0, 99) that is (99 * 200 + 0) * 4 =
    // 79200.
    auto pixel = [&](int x, int y) { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; };
    // (100, 10) lies outside the blue block in either row order, so it must still be red.
    EXPECT_EQ(pixel(100, 10)[0], 255);
    EXPECT_EQ(pixel(100, 10)[2], 0);
    EXPECT_EQ(pixel(0, 99)[2], 255) << "rows come back top down: GL's bottom-left is the last row";
    EXPECT_EQ(pixel(0, 99)[0], 0);
    view->release();
}

TEST_F(GLSurfaceTest, PixelFormatNames) {
    EXPECT_EQ(TKEAGLView::convertPixelFormat("EAGLColorFormat565"), 0x8D62u);
    EXPECT_EQ(TKEAGLView::convertPixelFormat("EAGLColorFormatRGBA8"), 0x8058u);
    EXPECT_EQ(TKEAGLView::convertPixelFormat("anything"), 0x8058u);
}

// The view starts with one reference, held by the autorelease pool, and the GL view adds one,
// making two. After end the GL view drops its reference; the retain just before end keeps the
// count at two and the view alive for the check.
TEST_F(GLSurfaceTest, GLViewTakesTheViewSizeAndLetsGoOnEnd) {
    TKEAGLView* view = TKEAGLView::viewWithFrame(&_host, 320, 480, 2);
    GLView* glView = GLView::createWithEAGLView(view);
    glView->retain();
    EXPECT_EQ(view->getReferenceCount(), 2u) << "the GL view holds one reference";
    // 320 x 480 points at scale 2 give a 640 x 960 pixel frame, and the design resolution starts
    // out equal to it.
    EXPECT_FLOAT_EQ(glView->getFrameSize().width, 640);
    EXPECT_FLOAT_EQ(glView->getDesignResolutionSize().height, 960);
    EXPECT_TRUE(glView->isOpenGLReady());
    view->retain();
    glView->end();
    EXPECT_FALSE(glView->isOpenGLReady());
    EXPECT_EQ(view->getReferenceCount(), 2u) << "the autorelease pool's reference and ours remain";
    view->release();
    glView->release();
}

}  // namespace
}  // namespace tovik

#include "tovik/director/Director.h"
#include "tovik/base/EventDispatcher.h"
#include "tovik/base/EventListenerTouchAllAtOnce.h"
#include "tovik/base/PoolManager.h"
#include "tovik/base/Touch.h"
#include "tovik/platform/linux/TouchScript.h"

namespace tovik {
namespace {

// Script lines read tick, phase, touch identity, x, y in view points; the comment line is skipped
// and entries are sorted by tick, so the tick-1 line for identity 4 comes first.
TEST_F(GLSurfaceTest, ScriptedTouchesReachListenersInDesignPoints) {
    TouchScript script;
    std::string error;
    ASSERT_TRUE(script.parse("# a tap and a drag\n"
                             "2 began 9 10 20\n"
                             "1 began 4 100 200\n"
                             "2 moved 4 110.5 210\n"
                             "3 ended 4 120 220\n"
                             "3 cancelled 9 0 0\n",
                             &error))
        << error;
    ASSERT_EQ(script.getEntries().size(), 5u);
    EXPECT_EQ(script.getEntries()[0].touch.identity, 4) << "sorted by tick";

    // Giving the director this GL view is what lets touches fed to the view reach the director's
    // event dispatcher and the listener below.
    TKEAGLView* view = TKEAGLView::viewWithFrame(&_host, 320, 480, 2);
    Director* director = Director::getInstance();
    director->setOpenGLView(GLView::createWithEAGLView(view));
    std::vector<std::string> seen;
    auto* listener = EventListenerTouchAllAtOnce::create();
    // Only began, ended and cancelled are recorded; the moved line is delivered but nothing
    // listens for it. Cancelled shares the ended handler, so a cancelled touch is logged as ended.
    listener->onTouchesBegan = [&](const std::vector<Touch*>& touches, Event*) {
        for (Touch* t : touches)
            seen.push_back("began " + std::to_string(t->getId()) + " " +
                           std::to_string(static_cast<int>(t->getLocationInView().x)));
    };
    listener->onTouchesEnded = [&](const std::vector<Touch*>& touches, Event*) {
        for (Touch* t : touches) seen.push_back("ended " + std::to_string(t->getId()));
    };
    listener->onTouchesCancelled = listener->onTouchesEnded;
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);

    // deliver(1) plays the tick-1 entry: identity 4 begins at x 100, which is 200 at content scale
    // 2, and becomes touch id 0 as the first touch down.
    script.deliver(1, view);
    EXPECT_EQ(seen, std::vector<std::string>{"began 0 200"}) << "view points times the content scale";
    // deliver(3) plays ticks 2 and 3: identity 9 begins at x 10 (20 scaled) as id 1, identity 4
    // moves and then ends (ended 0), and identity 9 is cancelled (ended 1).
    script.deliver(3, view);
    EXPECT_EQ(seen, (std::vector<std::string>{"began 0 200", "began 1 20", "ended 0", "ended 1"}));

    // end followed by one mainLoop pass winds the shared director down so the next test doesn't
    // inherit this GL view; the pool drain then frees the autoreleased view and listener while the
    // host still exists.
    director->end();
    director->mainLoop();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(TouchScriptTest, MalformedLinesAreRefusedWithTheirNumber) {
    for (const char* text : {"0 began 1 1 1", "1 pressed 1 1 1", "1 began 1 1", "1 began x 1 1", "1 began 1 1 1 9",
                             "1 began 1 nan 1", "-1 began 1 1 1"}) {
        TouchScript script;
        std::string error;
        EXPECT_FALSE(script.parse(std::string("# header\n") + text + "\n", &error)) << text;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
        EXPECT_TRUE(script.getEntries().empty());
    }
}

}  // namespace
}  // namespace tovik

#include "tovik/platform/linux/DeviceProfile.h"

namespace tovik {
namespace {

// A GL view that makes its own platform view and window host, the main screen being the
// stand-in device's.
class GLViewCreateTest : public ::testing::Test {
protected:
    // Drains the pool after each test, so the views that GLView::create autoreleases go before the
    // next test starts.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(GLViewCreateTest, CreateMakesAViewTheSizeOfTheDeviceScreen) {
    const DeviceProfile& device = DeviceProfile::current();
    // create takes its whole setup from DeviceProfile::current(): a frame in the device's pixels,
    // its content scale, 565 colour and the same depth format the surface test passes explicitly.
    GLView* glView = GLView::create("Zamber");
    ASSERT_NE(glView, nullptr);
    ASSERT_TRUE(glView->isOpenGLReady());
    EXPECT_TRUE(glView->getFrameSize().equals(Size(float(device.pixelWidth()), float(device.pixelHeight()))));
    EXPECT_TRUE(glView->getDesignResolutionSize().equals(glView->getFrameSize()));
    EXPECT_FLOAT_EQ(glView->getContentScaleFactor(), device.contentScale);
    EXPECT_EQ(glView->getEAGLView()->getPixelFormat(), "EAGLColorFormat565");
    EXPECT_EQ(glView->getEAGLView()->getDepthFormat(), 0x88F0u);

    // Its context draws into the view's framebuffer.
    ASSERT_TRUE(glView->getEAGLView()->makeCurrent());
    glBindFramebuffer(GL_FRAMEBUFFER, glView->getEAGLView()->getDefaultFramebuffer());
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(glView->getEAGLView()->readPixels(pixels, width, height));
    EXPECT_EQ(width, device.pixelWidth());
    // pixels[1] is the green byte of the first pixel, which the clear set to 255.
    EXPECT_EQ(pixels[1], 255);

    // The design resolution rules apply as to any view.
    glView->setDesignResolutionSize(float(device.pixelWidth()) / 2, float(device.pixelHeight()) / 4,
                                   ResolutionPolicy::Fit);
    EXPECT_FLOAT_EQ(glView->getScaleX(), 2);
    EXPECT_FLOAT_EQ(glView->getScaleY(), 2);
    glView->end();
    EXPECT_FALSE(glView->isOpenGLReady());
}

TEST_F(GLViewCreateTest, InitWithRectTakesTheRectInPointsAndRefusesOneWithoutArea) {
    const float scale = DeviceProfile::current().contentScale;
    GLView* glView = GLView::create("Zamber");
    ASSERT_NE(glView, nullptr);
    TKEAGLView* first = glView->getEAGLView();

    // The rect is in points: 320 x 480 becomes 320 * scale by 480 * scale pixels, and a new
    // platform view replaces the first.
    ASSERT_TRUE(glView->initWithRect("Zamber", Rect(0, 0, 320, 480), 1.0f));
    EXPECT_NE(glView->getEAGLView(), first);
    EXPECT_TRUE(glView->getFrameSize().equals(Size(320 * scale, 480 * scale)));
    EXPECT_TRUE(glView->getDesignResolutionSize().equals(Size(320 * scale, 480 * scale)));

    // A zero width, a 0.5 height and a negative width each fail and leave the current view and
    // frame as they were.
    for (const Rect& empty : {Rect(0, 0, 0, 480), Rect(0, 0, 320, 0.5f), Rect(0, 0, -10, 480)}) {
        TKEAGLView* before = glView->getEAGLView();
        EXPECT_FALSE(glView->initWithRect("Zamber", empty, 1.0f)) << empty.size.width << " x " << empty.size.height;
        EXPECT_EQ(glView->getEAGLView(), before) << "nothing changes";
        EXPECT_TRUE(glView->getFrameSize().equals(Size(320 * scale, 480 * scale)));
    }
    glView->end();
}

}  // namespace
}  // namespace tovik
