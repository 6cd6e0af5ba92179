// The character on its spring in a hosted round: launch speed against hold time, the 0.6 s
// budget, the spring's extension after a landing, what a finger does during a landing, and
// the face after central and edge landings.

#include <gtest/gtest.h>

#include <memory>

#include "WorldTestSupport.h"
#include "tovik/2d/SpriteFrameCache.h"

namespace {

using game_testing::World;

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(game_testing::worldGL(), nullptr) << "no OpenGL ES 2.0 context"; }

    // A round just past its scroll-in, the character standing ready at x 200.
    std::unique_ptr<World> playing(unsigned seed = 5) {
        GameRandom::seed(seed);
        auto world = std::make_unique<World>();
        world->startGame();
        while (world->state != World::Playing) world->frame();
        return world;
    }

    // Holds for `frames` frames, releases, and returns the launch speed.
    static float launch(World& world, int frames) {
        world.touchBegan();
        for (int i = 0; i < frames; ++i) world.frame();
        world.touchEnded();
        return world.player->getJumpSpeed() / Player::kSin20;
    }

    // Jumps to the next column and plays until the landing.
    static void landOnNext(World& world) {
        const int hold = game_testing::holdToReach(world);
        ASSERT_GE(hold, 0);
        launch(world, hold);
        for (int i = 0; i < 300 && world.player->getState() != Player::Landing; ++i) world.frame();
        ASSERT_EQ(world.player->getState(), Player::Landing);
    }

    static bool shows(tovik::Sprite* sprite, const char* frame) {
        return sprite->isFrameDisplayed(tovik::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame));
    }
};

TEST_F(PlayerTest, LaunchSpeedGrowsWithTheHoldUpToSixTenthsOfASecond) {
    const struct {
        int frames;
        float speed;
    } cases[] = {
        {0, 400}, {1, 400 + 1100 / 36.0f}, {6, 400 + 1100 / 6.0f}, {18, 950}, {30, 400 + 1100 * 30 / 36.0f},
        {36, 1500}, {60, 1500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames held");
        std::unique_ptr<World> world = playing();
        EXPECT_NEAR(launch(*world, c.frames), c.speed, 0.5f);
        EXPECT_EQ(world->player->getState(), Player::Jumping);
        EXPECT_EQ(world->player->getJumpCount(), 1);
    }
}

// While held the spring shortens and the character sinks with it; past 0.6 s the spring stays
// fully compressed.
TEST_F(PlayerTest, HoldCompressesTheSpringAndTheCharacterRidesIt) {
    std::unique_ptr<World> world = playing();
    Player* player = world->player;
    Spring* spring = player->getSpring();
    const float standing = player->getPositionY();
    EXPECT_FLOAT_EQ(standing, spring->getPositionY() + spring->getMaxY() + player->getHeight() / 2);
    world->touchBegan();
    for (int i = 0; i < 18; ++i) world->frame();
    EXPECT_NEAR(spring->getScaleBody(), 0.5f, 1e-4);
    EXPECT_FLOAT_EQ(player->getPositionY(), spring->getPositionY() + spring->getMaxY() + player->getHeight() / 2);
    EXPECT_LT(player->getPositionY(), standing);
    for (int i = 0; i < 40; ++i) world->frame();
    EXPECT_EQ(spring->getScaleBody(), 0);
    EXPECT_EQ(player->getState(), Player::Ready);
}

// After a landing the spring regains its length in 0.3 s; only then may the next jump start.
// A release during the landing launches nothing; a finger still held when the spring is extended
// starts compressing at once.
TEST_F(PlayerTest, NextJumpWaitsForTheSpringToExtend) {
    std::unique_ptr<World> world = playing();
    Player* player = world->player;
    landOnNext(*world);
    EXPECT_EQ(player->getSpring()->getScaleBody(), 0);
    EXPECT_EQ(player->getJumpCount(), 1);

    world->touchBegan();
    world->frame();
    world->touchEnded();
    world->frame();
    EXPECT_EQ(player->getState(), Player::Landing) << "a release during the landing launches nothing";

    world->touchBegan();
    int frames = 2;
    while (player->getState() == Player::Landing && frames < 60) {
        world->frame();
        ++frames;
    }
    EXPECT_EQ(frames, 18) << "0.3 s from empty to full";
    EXPECT_EQ(player->getState(), Player::Ready);
    EXPECT_EQ(player->getJumpCount(), 0);
    EXPECT_TRUE(shows(player->getEyes(), "mat2.png")) << "the held finger compresses at once";
    const float extended = player->getSpring()->getScaleBody();
    world->frame();
    EXPECT_LT(player->getSpring()->getScaleBody(), extended);
    world->touchEnded();
    EXPECT_EQ(player->getState(), Player::Jumping);
}

// A central landing opens the eyes after 0.04 s; one over a column's edge first plays the four
// sweat frames (0.17 s each).
TEST_F(PlayerTest, EdgeLandingSweatsBeforeTheEyesRest) {
    for (bool edge : {false, true}) {
        SCOPED_TRACE(edge ? "edge" : "centre");
        std::unique_ptr<World> world = playing();
        Player* player = world->player;
        player->preRun(edge);
        EXPECT_EQ(player->getState(), Player::Landing);
        EXPECT_TRUE(shows(player->getEyes(), "mat3.png"));
        const int restAfter = edge ? 41 : 3;  // frames of 1/60 s
        for (int i = 0; i < restAfter - 1; ++i) {
            player->update(game_testing::kFrameTime);
            if (edge && i == 12) {
                EXPECT_TRUE(shows(player->getSweat(), "mohoi2.png"));
            }
        }
        EXPECT_TRUE(shows(player->getEyes(), "mat3.png"));
        player->update(game_testing::kFrameTime);
        player->update(game_testing::kFrameTime);
        EXPECT_TRUE(shows(player->getEyes(), "mat1.png"));
    }
}

// The idle animations come every 3 to 5 s on the title screen.
TEST_F(PlayerTest, IdleCountdownIsThreeToFiveSeconds) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        GameRandom::seed(seed);
        World world;
        const float first = world.player->getNextIdle();
        EXPECT_TRUE(first == 3 || first == 4 || first == 5) << first;
        int frames = 0;
        for (float previous = first; frames < 400; ++frames) {
            world.frame();
            if (world.player->getNextIdle() > previous) break;  // drawn anew
            previous = world.player->getNextIdle();
        }
        ++frames;
        EXPECT_NEAR(frames, first * 60 + 1, 2) << "the next animation is drawn when the countdown runs out";
        const float next = world.player->getNextIdle();
        EXPECT_TRUE(next == 3 || next == 4 || next == 5) << next;
    }
}

}  // namespace
