#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tovik/platform/linux/GLHost.h"

namespace {

// A window of any shape shows the whole frame undistorted and centred; an empty window or frame
// gets nothing (a minimised window is 0 x 0).
TEST(GLHostFitTest, TheFrameKeepsItsShapeInAWindowOfAnyShape) {
    struct Case {
        int sourceWidth, sourceHeight, targetWidth, targetHeight;
        int x, y, width, height;
    } cases[] = {
        {750, 1334, 750, 1334, 0, 0, 750, 1334},
        {750, 1334, 375, 667, 0, 0, 375, 667},
        {750, 1334, 1500, 1334, 375, 0, 750, 1334},      // wider: bars left and right
        {750, 1334, 750, 2000, 0, 333, 750, 1334},       // taller: bars above and below
        {640, 960, 1920, 1080, 600, 0, 720, 1080},
        {750, 1334, 1, 1, 0, 0, 0, 1},                   // too narrow to show a column
        {750, 1334, 0, 0, 0, 0, 0, 0},
        {750, 1334, 0, 500, 0, 0, 0, 0},
        {750, 1334, -5, 500, 0, 0, 0, 0},
        {0, 0, 800, 600, 0, 0, 0, 0},
        {1 << 20, 1 << 20, 1 << 30, 1 << 29, (1 << 30) / 2 - (1 << 28), 0, 1 << 29, 1 << 29},  // no overflow
    };
    for (const Case& c : cases) {
        const tovik::GLHost::Viewport fitted =
            tovik::GLHost::fitKeepingAspect(c.sourceWidth, c.sourceHeight, c.targetWidth, c.targetHeight);
        EXPECT_EQ(fitted.x, c.x) << c.sourceWidth << "x" << c.sourceHeight << " in " << c.targetWidth << "x" << c.targetHeight;
        EXPECT_EQ(fitted.y, c.y) << c.sourceWidth << "x" << c.sourceHeight << " in " << c.targetWidth << "x" << c.targetHeight;
        EXPECT_EQ(fitted.width, c.width) << c.sourceWidth << "x" << c.sourceHeight << " in " << c.targetWidth << "x" << c.targetHeight;
        EXPECT_EQ(fitted.height, c.height) << c.sourceWidth << "x" << c.sourceHeight << " in " << c.targetWidth << "x" << c.targetHeight;
    }
}

// A display that promises a window which can't be made: the reason is said on the error stream
// before the frames go to the surfaceless context, where nothing shows them.
TEST(GLHostCreateTest, AWindowThatCantBeMadeIsNamedBeforeDrawingHeadless) {
    const char* previous = std::getenv("DISPLAY");
    const std::string kept = previous != nullptr ? previous : "";
    setenv("DISPLAY", ":9999", 1);  // no server has this number
    ::testing::internal::CaptureStderr();
    std::string error;
    std::unique_ptr<tovik::GLHost> host = tovik::GLHost::create(false, 64, 64, "test", &error);
    const std::string said = ::testing::internal::GetCapturedStderr();
    if (previous != nullptr) {
        setenv("DISPLAY", kept.c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
    ASSERT_NE(host, nullptr) << error;
    EXPECT_TRUE(host->isHeadless());
    EXPECT_NE(said.find("no window ("), std::string::npos) << said;
    EXPECT_NE(said.find("drawing headless"), std::string::npos) << said;
}

}  // namespace
