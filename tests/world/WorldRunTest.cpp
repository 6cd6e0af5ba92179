// Whole rounds of the world: every column the terrain makes can be reached with a hold of at
// most 0.6 s (found with the game's own spring and jump curve, then played in the real world),
// and a scripted round is reproducible frame for frame.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "WorldTestSupport.h"

namespace {

using game_testing::Autopilot;
using game_testing::World;

class WorldRunTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(game_testing::worldGL(), nullptr) << "no OpenGL ES 2.0 context"; }
};

// Plays until `landings` columns have been reached; reports the first column no hold reaches or
// the first jump that doesn't land where its hold was chosen for.
TEST_F(WorldRunTest, EveryColumnIsReachableFromThePreviousOne) {
    constexpr int kSeeds = 120;
    constexpr int kLandings = 40;
    for (unsigned seed = 1; seed <= kSeeds; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        game_testing::chooseTheme(static_cast<int>(seed % 3));
        GameRandom::seed(seed);
        World world;
        world.startGame();
        Autopilot pilot(world);
        int landed = 0;
        int frames = 0;
        Player::State previous = world.player->getState();
        while (landed < kLandings && frames < 20000) {
            if (!pilot.beforeFrame()) {
                Column* next = game_testing::nextColumn(*world.terrain);
                const auto& columns = world.terrain->getColumns();
                const ptrdiff_t index = columns.getIndex(next);
                Column* from = columns.at(index - 1);
                ADD_FAILURE() << "no hold reaches column " << landed + 1 << ": top " << next->getTop() << " from "
                              << (from ? from->getTop() : -1) << ", gap "
                              << next->getPositionX() - (from ? from->getBox().getMidX() : 0);
                break;
            }
            world.frame();
            ++frames;
            const Player::State now = world.player->getState();
            if (previous == Player::Jumping && now == Player::Landing) ++landed;
            if (now == Player::Falling || world.over) {
                ADD_FAILURE() << "the jump chosen for column " << landed + 1 << " did not land";
                break;
            }
            previous = now;
        }
        EXPECT_EQ(landed, kLandings);
        world.frame();  // the round takes the last landing's point in the next frame
        EXPECT_EQ(world.score, landed) << "each landing on the next column scores one";
    }
}

// A round of 600 frames with a fixed touch script (holds given as the frames in which the finger
// goes down and up), hashed frame by frame over everything that moves, after the game's generator
// is seeded with `seed`. Between the seeding and the world's building, and in every frame, the
// C library's shared rand() is drawn `otherDraws` times, as a library beside the game does.
struct ScriptedRound {
    uint64_t hash = 0;
    int score = 0;
};

ScriptedRound playScriptedRound(int otherDraws) {
    struct Hold {
        int down, up;
    };
    const std::vector<Hold> script = {{31, 58},   {121, 151}, {226, 235}, {305, 328},
                                      {399, 416}, {487, 510}, {587, 599}};
    auto drawElsewhere = [otherDraws] {
        for (int i = 0; i < otherDraws; ++i) std::rand();
    };
    game_testing::chooseTheme(1);
    GameRandom::seed(99);
    drawElsewhere();
    World world;
    world.startGame();
    game_testing::StateHash state;
    for (int frame = 0; frame < 600; ++frame) {
        for (const Hold& hold : script) {
            if (frame == hold.down) world.touchBegan();
            if (frame == hold.up) world.touchEnded();
        }
        drawElsewhere();
        world.frame();
        world.hashInto(state);
    }
    return {state.value(), world.score};
}

// The same seed and script give the same world in every build; the pinned value changes only
// when the world's behaviour does.
TEST_F(WorldRunTest, ScriptedRoundIsReproducibleFrameForFrame) {
    const ScriptedRound first = playScriptedRound(0);
    const ScriptedRound second = playScriptedRound(0);
    EXPECT_EQ(first.hash, second.hash);
    EXPECT_EQ(first.score, 6) << "six jumps, each to the next column";
    EXPECT_EQ(second.score, first.score);
    EXPECT_EQ(first.hash, 0x774cc000657a2043ull) << std::hex << first.hash;
}

// The world's randomness is the game's own: other code drawing from the shared rand(), however
// often, changes neither the world the seed builds nor the rounds the touches play.
TEST_F(WorldRunTest, OtherDrawsFromTheSharedGeneratorLeaveTheRoundAlone) {
    for (const int otherDraws : {1, 517}) {
        SCOPED_TRACE(testing::Message() << otherDraws << " other draws");
        const ScriptedRound round = playScriptedRound(otherDraws);
        EXPECT_EQ(round.hash, 0x774cc000657a2043ull) << std::hex << round.hash;
        EXPECT_EQ(round.score, 6);
    }
}

}  // namespace
