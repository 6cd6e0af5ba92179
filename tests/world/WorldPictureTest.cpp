// The character in a round as the player sees it, in each theme: standing on its spring after
// the scroll-in, compressed at the end of a hold, in mid-air at the top of its jump, and just
// landed on the next column with the spring under it again. Played by the autopilot from a
// fixed seed and drawn headless.

#include <gtest/gtest.h>

#include <string>

#include "WorldGolden.h"
#include "WorldTestSupport.h"
#include "scene/Objects/Parabol.h"

namespace {

using game_testing::Autopilot;
using game_testing::World;

constexpr int kTolerance = 3;

class WorldPictureTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        gl = game_testing::worldGL();
        ASSERT_NE(gl, nullptr) << "no OpenGL ES 2.0 context";
    }
    void draw(const World& world) {
        gl->beginFrame();
        world.scene->visit(gl->renderer(), tovik::Mat4::IDENTITY, 0);
        gl->renderFrame();
    }
    tovik::testing::GLTestContext* gl = nullptr;
};

TEST_P(WorldPictureTest, StandingCompressedMidAirAndLanded) {
    const int theme = GetParam();
    game_testing::chooseTheme(theme);
    GameRandom::seed(2026);
    World world;
    world.startGame();
    Autopilot pilot(world);
    const std::string prefix = "world_theme" + std::to_string(theme) + "_";

    bool standing = false, compressed = false, midAir = false, landed = false;
    int landedFrames = -1;
    for (int frame = 0; frame < 600 && !landed; ++frame) {
        ASSERT_TRUE(pilot.beforeFrame());
        const bool releasing = world.player->isTouching() && world.player->getState() == Player::Ready;
        world.frame();
        Player* player = world.player;
        if (!standing && world.state == World::Playing && player->getState() == Player::Ready &&
            !player->isTouching()) {
            standing = true;
            draw(world);
            EXPECT_TRUE(game_testing::matchesWorldGolden(*gl, prefix + "standing", kTolerance));
        }
        // The last frame of the first hold long enough to show: the spring at its lowest.
        if (!compressed && releasing && player->getState() == Player::Ready &&
            player->getSpring()->getScaleBody() < 0.6f && pilot.releasesNextFrame()) {
            compressed = true;
            draw(world);
            EXPECT_TRUE(game_testing::matchesWorldGolden(*gl, prefix + "compressed", kTolerance));
        }
        if (compressed && !midAir && player->getState() == Player::Jumping && player->isFallDown()) {
            midAir = true;
            draw(world);
            EXPECT_TRUE(game_testing::matchesWorldGolden(*gl, prefix + "midair", kTolerance));
        }
        if (midAir && landedFrames < 0 && player->getState() == Player::Landing) landedFrames = 0;
        if (landedFrames >= 0 && ++landedFrames == 4) {
            landed = true;
            draw(world);
            EXPECT_TRUE(game_testing::matchesWorldGolden(*gl, prefix + "landed", kTolerance));
        }
    }
    EXPECT_TRUE(standing && compressed && midAir && landed);
}

INSTANTIATE_TEST_SUITE_P(Themes, WorldPictureTest, ::testing::Values(0, 1, 2));

}  // namespace
