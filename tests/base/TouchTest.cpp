/*
 * Checks how Touch tracks view locations. The first setTouchInfo captures the start point and
 * leaves the previous point at zero. Each later update moves the current point into previous while
 * the start point stays fixed.
 */
#include <gtest/gtest.h>

#include "tovik/base/Touch.h"

namespace tovik {
namespace {

TEST(TouchTest, PreviousPointTrailsAndStartPointIsFixedByTheFirstUpdate) {
    Touch touch;
    EXPECT_FALSE(touch.isStartPointCaptured());

    touch.setTouchInfo(3, 10.0f, 20.0f);
    EXPECT_EQ(touch.getId(), 3);
    EXPECT_TRUE(touch.isStartPointCaptured());
    EXPECT_EQ(touch.getLocationInView(), Vec2(10.0f, 20.0f));
    EXPECT_EQ(touch.getPreviousLocationInView(), Vec2::ZERO);  // a new touch has no history
    EXPECT_EQ(touch.getStartLocationInView(), Vec2(10.0f, 20.0f));

    touch.setTouchInfo(3, 15.0f, 25.0f);
    touch.setTouchInfo(3, 30.0f, 5.0f);
    EXPECT_EQ(touch.getLocationInView(), Vec2(30.0f, 5.0f));
    // The previous point is the middle update (15, 25), not the start point, so it trails only one
    // step.
    EXPECT_EQ(touch.getPreviousLocationInView(), Vec2(15.0f, 25.0f));
    EXPECT_EQ(touch.getStartLocationInView(), Vec2(10.0f, 20.0f));
}

}  // namespace
}  // namespace tovik
