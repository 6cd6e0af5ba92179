// The game's generator: a seed gives the sequence the C library's rand() gives for it (so a seed
// keeps the world it names), every draw is below 2^31, and nothing drawn from the shared rand()
// moves it.

#include "scene/utils/GameRandom.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

std::vector<int> draws(int count) {
    std::vector<int> values;
    for (int i = 0; i < count; ++i) values.push_back(GameRandom::next());
    return values;
}

// Seeds across the launch's whole range: 0 (taken as 1), the headless 1, and those whose start
// word is negative as a signed 32-bit value.
TEST(GameRandomTest, ASeedGivesTheSequenceTheCLibraryGivesForIt) {
    for (const uint32_t seed : {0u, 1u, 99u, 2147483647u, 2147483648u, 3000000000u, 4294967295u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::srand(seed);
        std::vector<int> expected;
        for (int i = 0; i < 1000; ++i) expected.push_back(std::rand());
        GameRandom::seed(seed);
        const std::vector<int> got = draws(1000);
        EXPECT_EQ(got, expected);
        for (const int value : got) ASSERT_GE(value, 0);
    }
}

TEST(GameRandomTest, TheSharedGeneratorDoesNotMoveIt) {
    GameRandom::seed(7);
    const std::vector<int> alone = draws(20);
    GameRandom::seed(7);
    std::vector<int> beside;
    for (int i = 0; i < 20; ++i) {
        std::srand(static_cast<unsigned>(i));
        for (int j = 0; j < 37; ++j) std::rand();
        beside.push_back(GameRandom::next());
    }
    EXPECT_EQ(beside, alone);
}

}  // namespace
