/*
 * Checks the game's random helpers and its animation builder against the raw sequence of the
 * shared game generator. The random tests reseed GameRandom, record the raw values it gives, and
 * reseed again, so each helper must replay exactly that sequence with one draw per result, the
 * remainder of the raw value mapped into its range. Sets of results over many draws show that
 * every value in a range is reached and none outside it. A fixture puts four named frames into the
 * sprite-frame cache so createAnimation can be checked by comparing frame pointers.
 */
#include "scene/utils/UtilsGame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "scene/utils/GameRandom.h"
#include "tovik/2d/Animation.h"
#include "scene/utils/GameRandom.h"
#include "tovik/2d/SpriteFrameCache.h"
#include "tovik/base/PoolManager.h"
#include "tovik/base/Value.h"
#include "tovik/renderer/Texture2D.h"

namespace {

// The raw values the game's generator gives after seeding with seed, reseeded so the helper
// under test sees the same sequence.
std::vector<int> rawSequence(unsigned seed, int count) {
    // Seeding first fixes where the sequence starts, so the recorded values depend only on seed.
    GameRandom::seed(seed);
    std::vector<int> values;
    for (int i = 0; i < count; ++i) values.push_back(GameRandom::next());
    // Reseeding rewinds the generator, so the next count draws by the helper under test return
    // these same values in order.
    GameRandom::seed(seed);
    return values;
}

constexpr int kDraws = 2000;

TEST(UtilsGameTest, MakeRandFollowsTheGeneratorOneCallPerResult) {
    struct Case {
        float lo, hi;
        int n;
    } cases[] = {{3, 5, 3}, {0, 10, 11}, {-4, 4, 9}, {120, 120, 1}, {2.5f, 4.9f, 3}, {0, 99999, 100000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi);
        // Called inside the loop, so every case starts again from seed 1234.
        const std::vector<int> raw = rawSequence(1234, 50);
        // One makeRand per raw value: a helper that drew twice, or skipped a draw, would fall out
        // of step with raw from that call on.
        for (int r : raw) EXPECT_FLOAT_EQ(UtilsGame::makeRand(c.lo, c.hi), float(r % c.n) + c.lo);
    }
}

TEST(UtilsGameTest, MakeRandOfWholeBoundsStaysInsideAndReachesEveryValue) {
    GameRandom::seed(42);
    std::set<float> seen;
    // With seed 42 fixed, the result is deterministic; 2000 draws over three values means a
    // missing value points to a range fault rather than bad luck.
    for (int i = 0; i < kDraws; ++i) seen.insert(UtilsGame::makeRand(3, 5));
    EXPECT_EQ(seen, (std::set<float>{3, 4, 5}));
}

TEST(UtilsGameTest, MakeRandStepGivesOnlyTheEvenlySpacedValuesAndAllOfThem) {
    GameRandom::seed(7);
    std::set<float> seen;
    // Ten steps over 120..370 are 25 apart, giving the eleven values 120, 145, ..., 370, both ends
    // included.
    for (int i = 0; i < kDraws; ++i) seen.insert(UtilsGame::makeRandStep(120, 370, 10));
    std::set<float> expected;
    for (int k = 0; k <= 10; ++k) expected.insert(120.0f + 25.0f * k);
    EXPECT_EQ(seen, expected);

    const std::vector<int> raw = rawSequence(99, 50);
    // Four steps over 0..1 give five values 0, 0.25, ..., 1, picked by the raw value modulo 5.
    for (int r : raw) EXPECT_FLOAT_EQ(UtilsGame::makeRandStep(0, 1, 4), float(r % 5) * 0.25f);
}

TEST(UtilsGameTest, MakeRandToIsTheRemainderOfTheNextValue) {
    const std::vector<int> raw = rawSequence(2026, 50);
    for (int r : raw) EXPECT_EQ(UtilsGame::makeRandTo(9), r % 9);

    GameRandom::seed(5);
    std::set<int> seen;
    // Nine possible results, 0 through 8; 9 itself is never produced.
    for (int i = 0; i < kDraws; ++i) seen.insert(UtilsGame::makeRandTo(9));
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(UtilsGameTest, HelpersNeverSeedTheGenerator) {
    // Four recorded values: the three helper calls use raw[0] to raw[2], so an untouched generator
    // gives raw[3] next, while any reseed inside a helper would restart the sequence.
    const std::vector<int> raw = rawSequence(31, 4);
    UtilsGame::makeRand(0, 10);
    UtilsGame::makeRandStep(0, 10, 5);
    UtilsGame::makeRandTo(10);
    EXPECT_EQ(GameRandom::next(), raw[3]);
}

// Ranges the game never asks for: a defined value, no fault (no division by zero, no undefined
// conversion).
TEST(UtilsGameTest, EmptyAndDegenerateRangesGiveTheLowerBound) {
    GameRandom::seed(1);
    // hi below lo leaves no value to choose, so the lower bound comes back.
    EXPECT_EQ(UtilsGame::makeRand(5, 4), 5.0f);          // n = 0
    // 1e20 is past the int range, so converting the span to a count has no defined result; the
    // lower bound comes back instead.
    EXPECT_EQ(UtilsGame::makeRand(0, 1e20f), 0.0f);      // n beyond 32 bits
    EXPECT_EQ(UtilsGame::makeRand(0, NAN), 0.0f);
    // A bound of 0 must give 0 without taking a remainder by zero.
    EXPECT_EQ(UtilsGame::makeRandTo(0), 0);
    EXPECT_EQ(UtilsGame::makeRandStep(10, 20, 0), 10.0f);
    EXPECT_EQ(UtilsGame::makeRandStep(10, 20, -1), 10.0f);
    // The largest int step count must still give a value within the bounds.
    const float top = UtilsGame::makeRandStep(0, 1, 2147483647);
    EXPECT_GE(top, 0.0f);
    EXPECT_LE(top, 1.0f);
}

// The frames "mohoi1.png" to "mohoi4.png" in the sprite-frame cache, over a texture that is
// never drawn.
class UtilsGameAnimationTest : public ::testing::Test {
protected:
    // Destroying the cache first drops frames that an earlier test may have left in it.
    void SetUp() override {
        tovik::SpriteFrameCache::destroyInstance();
        tovik::ValueMap frames;
        for (int i = 1; i <= 4; ++i) {
            tovik::ValueMap frame;
            // Each frame is 16 by 24 at x = 16 * i; only the names matter to these tests.
            frame["x"] = tovik::Value(float(i * 16));
            frame["y"] = tovik::Value(0.0f);
            frame["width"] = tovik::Value(16.0f);
            frame["height"] = tovik::Value(24.0f);
            frames["mohoi" + std::to_string(i) + ".png"] = tovik::Value(frame);
        }
        tovik::ValueMap sheet;
        sheet["frames"] = tovik::Value(frames);
        tovik::Texture2D* texture = new tovik::Texture2D();
        // Handed to the autorelease pool, which TearDown clears.
        texture->autorelease();
        tovik::SpriteFrameCache::getInstance()->addSpriteFramesWithDictionary(sheet, texture);
    }
    void TearDown() override {
        // Clearing the current pool releases objects autoreleased during the test, before the
        // cache itself is destroyed.
        tovik::PoolManager::getInstance()->getCurrentPool()->clear();
        tovik::SpriteFrameCache::destroyInstance();
    }

    // The frame numbers the animation shows, in order (0 for a frame not from the sheet).
    static std::vector<int> frameNumbers(const tovik::Animation* animation) {
        // Each frame gets the number of the cached name whose sprite frame is the same pointer, so
        // a frame from anywhere else counts as 0.
        std::vector<int> numbers;
        for (const tovik::AnimationFrame* frame : animation->getFrames()) {
            int number = 0;
            for (int i = 1; i <= 4; ++i) {
                const std::string name = "mohoi" + std::to_string(i) + ".png";
                if (frame->getSpriteFrame() == tovik::SpriteFrameCache::getInstance()->getSpriteFrameByName(name))
                    number = i;
            }
            numbers.push_back(number);
        }
        return numbers;
    }
};

TEST_F(UtilsGameAnimationTest, FramesRunFromFirstToLastNumberEitherWay) {
    struct Case {
        int from, to;
        std::vector<int> shown;
    } cases[] = {{1, 4, {1, 2, 3, 4}}, {4, 1, {4, 3, 2, 1}}, {2, 2, {2}}, {0, 5, {1, 2, 3, 4}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        tovik::Animation* animation = UtilsGame::createAnimation(c.from, c.to, "mohoi", 0.17f);
        ASSERT_NE(animation, nullptr);
        EXPECT_EQ(frameNumbers(animation), c.shown);
        EXPECT_FLOAT_EQ(animation->getDelayPerUnit(), 0.17f);
        // The duration is the delay times the frame count, e.g. 0.17 * 4 = 0.68 for four frames.
        EXPECT_FLOAT_EQ(animation->getDuration(), 0.17f * float(c.shown.size()));
        EXPECT_EQ(animation->getLoops(), 1u);
    }
}

TEST_F(UtilsGameAnimationTest, UnknownOrOverlongNamesGiveAnEmptyAnimation) {
    // The result is used without a null check: an unknown or 300-character prefix must still give
    // an animation, just with no frames.
    EXPECT_TRUE(UtilsGame::createAnimation(1, 4, "nothing", 0.1f)->getFrames().empty());
    EXPECT_TRUE(UtilsGame::createAnimation(1, 2, std::string(300, 'm'), 0.1f)->getFrames().empty());
}

}  // namespace
