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

// With a display set a window is what is wanted: one that can't be made is an error naming the
// display and SDL's reason, never a surfaceless context that shows nothing. With none set, the
// frames go to the surfaceless context.
TEST(GLHostCreateTest, AWindowThatCantBeMadeOnASetDisplayIsAnErrorAndNoDisplayDrawsHeadless) {
    struct Case {
        const char* display;  // null: unset
        bool headless;
        const char* error;    // empty: a headless host
    } cases[] = {
        {":9999", false, "no window on the display :9999 (SDL can't "},  // no server has this number
        {nullptr, false, ""},
        {"", false, ""},
        {":9999", true, ""},  // asked for headless, the display isn't looked at
    };
    const char* displayBefore = std::getenv("DISPLAY");
    const char* waylandBefore = std::getenv("WAYLAND_DISPLAY");
    const std::string keptDisplay = displayBefore != nullptr ? displayBefore : "";
    const std::string keptWayland = waylandBefore != nullptr ? waylandBefore : "";
    unsetenv("WAYLAND_DISPLAY");
    for (const Case& c : cases) {
        const std::string name = std::string(c.display != nullptr ? c.display : "(unset)") + (c.headless ? " headless" : "");
        if (c.display != nullptr) {
            setenv("DISPLAY", c.display, 1);
        } else {
            unsetenv("DISPLAY");
        }
        std::string error;
        std::unique_ptr<tovik::GLHost> host = tovik::GLHost::create(c.headless, 64, 64, "test", &error);
        if (*c.error != '\0') {
            EXPECT_TRUE(host == nullptr) << name << ": a host was made";
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << name << ": " << error;
        } else {
            // No assertion ends the test here: the environment is put back after the loop.
            EXPECT_TRUE(host != nullptr && host->isHeadless()) << name << ": " << error;
        }
    }
    if (displayBefore != nullptr) {
        setenv("DISPLAY", keptDisplay.c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
    if (waylandBefore != nullptr) setenv("WAYLAND_DISPLAY", keptWayland.c_str(), 1);
}

}  // namespace
