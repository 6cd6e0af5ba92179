/*
 * Checks GLViewProtocol's platform-neutral resolution arithmetic on a view with no platform
 * window: setFrameSize followed by setDesignResolutionSize yields per-axis scales, a possibly
 * adjusted design size, a viewport in frame pixels and a visible area. The design size is also
 * written into the shared Director's window size, so the fixture winds the director down after
 * each test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tovik/director/Director.h"
#include "tovik/platform/GLViewProtocol.h"

namespace tovik {
namespace {

// The neutral half alone: no platform view behind it.
class FrameOnlyView : public GLViewProtocol {
public:
    // Only the pure-virtual hooks, made to do nothing, so the class can be instantiated.
    void end() override {}
    bool isOpenGLReady() override { return false; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

class GLViewProtocolTest : public ::testing::Test {
protected:
    // end followed by one mainLoop pass lets the shared director finish ending, so the window size
    // each test writes into it doesn't reach the next test.
    void TearDown() override {
        Director* director = Director::getInstance();
        director->end();
        director->mainLoop();
    }
};

TEST_F(GLViewProtocolTest, PoliciesMapTheDesignOntoTheFrame) {
    // On a 640 x 1136 frame with a 640 x 960 design, Fit takes the smaller scale, min(1, 1.183) =
    // 1, and centres 960 rows with (1136 - 960) / 2 = 88 above. Cover takes the larger, 1.183, so
    // the viewport is 757.3 wide at x = -58.7. KeepHeight on 750 x 1334 widens the design to 750 /
    // 1.39 = 540. KeepWidth rounds the design height up: 1334 / 1.1719 = 1138.3 becomes 1139.
    const struct {
        float frameW, frameH, designW, designH;
        ResolutionPolicy policy;
        float scaleX, scaleY, designWAfter, designHAfter;
        float viewX, viewY, viewW, viewH;
    } cases[] = {
        {640, 1136, 640, 960, ResolutionPolicy::Fit, 1, 1, 640, 960, 0, 88, 640, 960},
        {640, 1136, 640, 960, ResolutionPolicy::Stretch, 1, 1136.0f / 960, 640, 960, 0, 0, 640, 1136},
        {640, 1136, 640, 960, ResolutionPolicy::Cover, 1136.0f / 960, 1136.0f / 960, 640, 960,
         (640 - 640 * 1136.0f / 960) / 2, 0, 640 * 1136.0f / 960, 1136},
        {750, 1334, 640, 960, ResolutionPolicy::KeepHeight, 1334.0f / 960, 1334.0f / 960, 540, 960,
         (750 - 540 * 1334.0f / 960) / 2, 0, 540 * 1334.0f / 960, 1334},
        {750, 1334, 640, 960, ResolutionPolicy::KeepWidth, 750.0f / 640, 750.0f / 640, 640,
         std::ceil(1334 / (750.0f / 640)), 0, (1334 - std::ceil(1334 / (750.0f / 640)) * 750.0f / 640) / 2, 750,
         std::ceil(1334 / (750.0f / 640)) * 750.0f / 640},
    };
    for (const auto& c : cases) {
        FrameOnlyView view;
        view.setFrameSize(c.frameW, c.frameH);
        view.setDesignResolutionSize(c.designW, c.designH, c.policy);
        SCOPED_TRACE(static_cast<int>(c.policy));
        EXPECT_FLOAT_EQ(view.getScaleX(), c.scaleX);
        EXPECT_FLOAT_EQ(view.getScaleY(), c.scaleY);
        EXPECT_FLOAT_EQ(view.getDesignResolutionSize().width, c.designWAfter);
        EXPECT_FLOAT_EQ(view.getDesignResolutionSize().height, c.designHAfter);
        EXPECT_NEAR(view.getViewPortRect().origin.x, c.viewX, 1e-3);
        EXPECT_NEAR(view.getViewPortRect().origin.y, c.viewY, 1e-3);
        EXPECT_NEAR(view.getViewPortRect().size.width, c.viewW, 1e-3);
        EXPECT_NEAR(view.getViewPortRect().size.height, c.viewH, 1e-3);
        EXPECT_FLOAT_EQ(Director::getInstance()->getWinSize().width, c.designWAfter)
            << "the director's window size follows the design";
        // Cover crops the sides, so its visible area is narrower than the design and is checked
        // separately.
        if (c.policy != ResolutionPolicy::Cover) {
            EXPECT_FLOAT_EQ(view.getVisibleSize().width, c.designWAfter);
            EXPECT_FLOAT_EQ(view.getVisibleOrigin().x, 0);
        }
    }
}

TEST_F(GLViewProtocolTest, CoverShowsTheMiddleOfTheDesign) {
    FrameOnlyView view;
    view.setFrameSize(640, 1136);
    view.setDesignResolutionSize(640, 960, ResolutionPolicy::Cover);
    // At scale 1.183 only 640 / 1.183 = 540.8 design points fit across, centred at x = (640 -
    // 540.8) / 2 = 49.6.
    const float scale = 1136.0f / 960;
    EXPECT_FLOAT_EQ(view.getVisibleSize().width, 640 / scale);
    EXPECT_FLOAT_EQ(view.getVisibleSize().height, 960);
    EXPECT_FLOAT_EQ(view.getVisibleOrigin().x, (640 - 640 / scale) / 2);
    EXPECT_FLOAT_EQ(view.getVisibleRect().size.width, 640 / scale);
}

TEST_F(GLViewProtocolTest, AZeroSideChangesNothing) {
    FrameOnlyView view;
    view.setFrameSize(640, 1136);
    view.setDesignResolutionSize(640, 960, ResolutionPolicy::Fit);
    // A zero width is ignored outright: the policy, the design size and the Fit viewport's 88
    // offset all stay as they were.
    view.setDesignResolutionSize(0, 960, ResolutionPolicy::Stretch);
    EXPECT_EQ(view.getResolutionPolicy(), ResolutionPolicy::Fit);
    EXPECT_FLOAT_EQ(view.getDesignResolutionSize().width, 640);
    EXPECT_FLOAT_EQ(view.getViewPortRect().origin.y, 88);
}

}  // namespace
}  // namespace tovik
