/*
 * Checks AOFloatInterpolator by building it with a curve type, a start value and an end value,
 * then comparing interpolate(t) with values worked out by hand. The table covers the linear,
 * smoothstep and exponential curves, times outside 0 to 1, and type numbers that match no curve.
 * The second test checks that the setters change what an existing interpolator returns later.
 */
#include "tovik/audio/linux/AOFloatInterpolator.h"

#include <gtest/gtest.h>

#include <cmath>

using tovik::AOFloatInterpolator;

TEST(FloatInterpolatorTest, CurvesAtChosenTimes) {
    struct Case {
        int type;
        float start, end, t, expected;
    } cases[] = {
        {AOFloatInterpolator::Linear, 0, 10, 0.25f, 2.5f},
        {AOFloatInterpolator::Linear, 0, 10, 0.0f, 0.0f},
        {AOFloatInterpolator::Linear, 0, 10, 1.2f, 10.0f},
        {AOFloatInterpolator::Linear, 1, 0, 0.75f, 0.25f},
        // start + t^2 (3 - 2t) (end - start)
        {AOFloatInterpolator::Smoothstep, 0, 10, 0.5f, 5.0f},
        {AOFloatInterpolator::Smoothstep, 0, 10, 0.25f, 1.5625f},
        {AOFloatInterpolator::Smoothstep, 2, 4, 0.75f, 3.6875f},
        // Rising: 2^(10 (t - 1)) - 0.001 of the way, nothing at t = 0.
        {AOFloatInterpolator::Exponential, 0, 1, 0.0f, 0.0f},
        {AOFloatInterpolator::Exponential, 0, 1, 0.5f, 0.03125f - 0.001f},
        {AOFloatInterpolator::Exponential, 0, 1, 0.9f, 0.5f - 0.001f},
        {AOFloatInterpolator::Exponential, 2, 4, 0.5f, 2.0f + 2.0f * (0.03125f - 0.001f)},
        // Falling (or level): 1 - 2^(-10 t) of the way.
        {AOFloatInterpolator::Exponential, 1, 0, 0.0f, 1.0f},
        {AOFloatInterpolator::Exponential, 1, 0, 0.1f, 0.5f},
        {AOFloatInterpolator::Exponential, 1, 0, 0.5f, 0.03125f},
        {AOFloatInterpolator::Exponential, 0.5f, 0.5f, 0.3f, 0.5f},
        {AOFloatInterpolator::Exponential, 0, 1, 1.0f, 1.0f},
        // An unknown curve gives 0 before the end and the end value from t = 1.
        {7, 3, 5, 0.5f, 0.0f},
        {7, 3, 5, 1.0f, 5.0f},
        {-1, 3, 5, 0.0f, 0.0f},
    };
    // Each case builds a fresh interpolator, so no case sees values left by another, and the trace
    // names the case that failed. Smoothstep from 2 to 4 at 0.75 works out as 0.5625 × (3 − 1.5) =
    // 0.84375 of the way, and 2 + 2 × 0.84375 = 3.6875.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " from " << c.start << " to " << c.end
                                          << " at " << c.t);
        AOFloatInterpolator interpolator(c.type, c.start, c.end);
        // The 1e-6 tolerance absorbs float rounding in the exponential cases. The linear case at t
        // = 1.2 expects 10, so a time past 1 is held at the end value.
        EXPECT_NEAR(interpolator.interpolate(c.t), c.expected, 1e-6);
    }
}

TEST(FloatInterpolatorTest, ChangedValuesTakeEffect) {
    AOFloatInterpolator interpolator(AOFloatInterpolator::Linear, 0, 10);
    interpolator.setStartValue(10);
    interpolator.setEndValue(20);
    EXPECT_FLOAT_EQ(interpolator.interpolate(0.5f), 15.0f);
    interpolator.setInterpolationType(AOFloatInterpolator::Smoothstep);
    EXPECT_FLOAT_EQ(interpolator.interpolate(0.25f), 11.5625f);
    EXPECT_EQ(interpolator.interpolationType(), AOFloatInterpolator::Smoothstep);
}
