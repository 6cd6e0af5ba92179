#pragma once
// Golden images of the world: the frame drawn at 640 x 960, halved to 320 x 480 (each pixel the
// mean of a 2 x 2 block) and compared, in RGB, with tests/data/golden/<name>.png. Each channel
// may differ by `tolerance`. On a mismatch the actual picture goes to
// <build>/golden/<name>.actual.png; with TOVIK_UPDATE_GOLDEN set, a missing reference is written
// instead, to be looked at before it is committed.

#include <gtest/gtest.h>

#include <string>

#include "renderer/GLTestContext.h"

namespace game_testing {

::testing::AssertionResult matchesWorldGolden(const tovik::testing::GLTestContext& gl, const std::string& name,
                                              int tolerance);
// The same for a frame of `frameWidth` x `frameHeight` pixels (even sides), halved likewise.
::testing::AssertionResult matchesHalvedGolden(const tovik::testing::GLTestContext& gl, int frameWidth,
                                               int frameHeight, const std::string& name, int tolerance);

}  // namespace game_testing
