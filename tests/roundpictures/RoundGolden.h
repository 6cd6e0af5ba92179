#pragma once
// Golden images of whole game frames: a picture (RGBA, top row first) halved in both directions
// (each pixel the mean of a 2 x 2 block) and compared, in RGB, with
// tests/data/golden/round/<name>.png; each channel may differ by `tolerance`. On a mismatch the
// actual picture goes to <build>/golden/round/<name>.actual.png; with TOVIK_UPDATE_GOLDEN set, a
// missing reference is written instead, to be looked at before it is committed.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace round_testing {

::testing::AssertionResult matchesGolden(const std::vector<uint8_t>& rgba, int width, int height,
                                         const std::string& name, int tolerance);

// The same for a PNG file (a screenshot of the game).
::testing::AssertionResult fileMatchesGolden(const std::string& path, const std::string& name, int tolerance);

}  // namespace round_testing
