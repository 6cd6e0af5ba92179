// The terrain in a hosted round: where the first columns stand, the gaps and the shapes of the
// patterns, the scroll-in, the side-hit and landing bands, and the points of a landing.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>

#include "WorldTestSupport.h"

namespace {

using game_testing::World;

constexpr float W = game_testing::kWorldWidth;
constexpr float H = game_testing::kWorldHeight;

class TerrainTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(game_testing::worldGL(), nullptr) << "no OpenGL ES 2.0 context"; }

    std::unique_ptr<World> playing(unsigned seed = 3) {
        GameRandom::seed(seed);
        auto world = std::make_unique<World>();
        world->startGame();
        while (world->state != World::Playing) world->frame();
        return world;
    }

    // A jump of the slowest kind, then its curve moved past (or kept before) the apex.
    static void jump(World& world, bool pastApex) {
        world.touchBegan();
        world.touchEnded();
        ASSERT_EQ(world.player->getState(), Player::Jumping);
        if (pastApex) world.player->getJumpCurve()->step(1);
    }
};

TEST_F(TerrainTest, FirstColumnsStandUnderTheCharacterAndHalfAScreenFurther) {
    GameRandom::seed(8);
    World world;
    const auto& columns = world.terrain->getColumns();
    ASSERT_GE(columns.size(), 3);
    Column* start = columns.at(0);
    EXPECT_EQ(start->getTag(), Start);
    EXPECT_FLOAT_EQ(start->getTop(), H / 2 - 240);
    EXPECT_FLOAT_EQ(start->getBox().getMidX(), W / 2);
    EXPECT_FLOAT_EQ(world.player->getSpring()->getPositionY(), start->getTop()) << "the spring stands on it";
    const float secondGap = columns.at(1)->getPositionX() - W / 2 - W / 2;
    EXPECT_GE(secondGap, 120);
    EXPECT_EQ(std::fmod(secondGap - 120, 25.0f), 0);
    EXPECT_GE(columns.back()->getPositionX(), 1.5f * W);
    EXPECT_LT(columns.at(columns.size() - 2)->getPositionX(), 1.5f * W) << "no column more than needed";

    // The scroll-in takes the start column along with the character and closes the half screen.
    world.startGame();
    while (world.state != World::Playing) world.frame();
    EXPECT_FLOAT_EQ(world.player->getPositionX(), 200);
    EXPECT_FLOAT_EQ(start->getBox().getMidX(), 200);
    EXPECT_NEAR(columns.at(1)->getPositionX() - 200, secondGap, 1e-3);
}

// With a 640-point screen and a 64-point character every gap is 120 + 25 k for k from 0 to 10,
// and every pattern has its shape: three columns each, never the same pattern twice in a row.
TEST_F(TerrainTest, GapsAndPatternShapes) {
    std::set<float> gaps;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        GameRandom::seed(seed);
        World world;
        Terrain* terrain = world.terrain;
        const float ph = world.player->getHeight();
        const auto& columns = terrain->getColumns();
        int lastPattern = -1;  // the pattern of the last completed triple
        while (columns.size() < 60) {
            const Terrain::Pattern pattern = terrain->getPattern();
            const int index = terrain->getIndexInPattern();
            const float previous = columns.back()->getTop();
            terrain->createTerrain();
            const float height = columns.back()->getTop();
            const float gap = columns.back()->getPositionX() - columns.at(columns.size() - 2)->getBox().getMidX();
            gaps.insert(gap);
            if (index == 0) {
                EXPECT_NE(static_cast<int>(pattern), lastPattern) << "a new pattern differs from the one before";
                lastPattern = pattern;
            }
            auto either = [&](float expected) { return height == expected || height == expected - ph; };
            switch (pattern) {
                case Terrain::Flat:
                    if (index > 0) {
                        EXPECT_TRUE(either(previous)) << height << " after " << previous;
                    }
                    break;
                case Terrain::Peak:
                    if (index == 0) {
                        EXPECT_TRUE(height >= 315 - ph && height <= 611) << height;
                    }
                    if (index == 1) {
                        EXPECT_TRUE(either(previous + 74)) << height << " after " << previous;
                    }
                    if (index == 2) {
                        EXPECT_TRUE(either(previous - 74)) << height << " after " << previous;
                    }
                    break;
                case Terrain::StairsUp:
                    if (index == 0) {
                        EXPECT_TRUE(height >= 315 - ph && height <= 537) << height;
                    }
                    if (index > 0) {
                        EXPECT_TRUE(either(previous + 74)) << height << " after " << previous;
                    }
                    break;
                case Terrain::StairsDown:
                    if (index > 0) {
                        EXPECT_LT(height, previous);
                    }
                    break;
                case Terrain::Reachable:
                    EXPECT_LE(height, 685);
                    break;
            }
        }
    }
    std::set<float> expected;
    for (int k = 0; k <= 10; ++k) expected.insert(120.0f + 25.0f * k);
    EXPECT_EQ(gaps, expected);
}

// The character at x 200 (64 x 84) against a 120-wide column of top 300, by the column's left
// edge and the character's bottom.
TEST_F(TerrainTest, SideHitAndLandingBands) {
    enum Outcome { Nothing, Falls, Lands, LandsOnEdge };
    const struct {
        float left, bottom;
        bool pastApex;
        Outcome outcome;
    } cases[] = {
        {216.9f, 200, false, Nothing},      // 15.1 inside the right edge: no side hit...
        {216.9f, 200, true, LandsOnEdge},  // ...and enough overlap to land once past the apex
        {217.1f, 200, true, Falls},    // just inside the 5-to-15 band
        {226.9f, 200, true, Falls},
        {227.1f, 200, false, Nothing},  // less than 5 inside
        {222, 294.9f, true, Falls},     // bottom more than 5 below the top
        {222, 295.1f, true, Nothing},
        {200, 290, true, LandsOnEdge},  // right edge short of the column's middle
        {200, 290, false, Nothing},     // before the apex nothing lands
        {140, 290, true, Lands},        // centred
        {63.1f, 290, true, LandsOnEdge},  // 15.1 overlap on the left side, left edge past the middle
        {62.9f, 290, true, Nothing},
        {300, 290, true, Nothing},  // apart
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "left " << c.left << " bottom " << c.bottom);
        std::unique_ptr<World> world = playing();
        Player* player = world->player;
        jump(*world, c.pastApex);
        Column* column = Column::createWithSize(300);
        column->setPosition(c.left, 0);
        world->scene->addChild(column);
        player->setPositionY(c.bottom + player->getHeight() / 2);
        world->terrain->checkCollideWithPlayer(column);
        switch (c.outcome) {
            case Nothing:
                EXPECT_EQ(player->getState(), Player::Jumping);
                break;
            case Falls:
                EXPECT_EQ(player->getState(), Player::Falling);
                break;
            case Lands:
            case LandsOnEdge:
                EXPECT_EQ(player->getState(), Player::Landing);
                EXPECT_FLOAT_EQ(player->getPositionY(), 300 + player->getHeight() / 2);
                EXPECT_FLOAT_EQ(player->getSpring()->getPositionY(), 300);
                for (int i = 0; i < 4; ++i) player->update(game_testing::kFrameTime);
                EXPECT_EQ(player->getEyes()->isFrameDisplayed(
                              tovik::SpriteFrameCache::getInstance()->getSpriteFrameByName("mat1.png")),
                          c.outcome == Lands)
                    << "a central landing rests the eyes after 0.04 s, an edge landing sweats first";
                break;
        }
    }

    // A falling character goes through columns.
    std::unique_ptr<World> world = playing();
    jump(*world, true);
    world->player->fall();
    world->player->setPositionY(290 + world->player->getHeight() / 2);
    Column* column = Column::createWithSize(300);
    column->setPosition(140, 0);
    world->scene->addChild(column);
    world->terrain->checkCollideWithPlayer(column);
    EXPECT_EQ(world->player->getState(), Player::Falling);
}

// The terrain sizes its gaps by the character: a character wider than the screen (or of no
// sensible size at all) still gets a start that ends, with every gap at least the narrowest.
TEST_F(TerrainTest, PlacementEndsWhateverSizeTheCharacterHas) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const tovik::Size sizes[] = {{1200, 126}, {2e9f, 2e9f}, {-2e9f, 84}, {64, -2e9f}, {inf, inf}, {nan, nan}, {0, 0}};
    for (const tovik::Size& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        GameRandom::seed(5);
        tovik::Scene* scene = tovik::Scene::create();
        scene->retain();
        scene->onEnter();
        Player* player = Player::create();
        ASSERT_NE(player, nullptr);
        scene->addChild(player, 8);
        player->addSpring();
        player->setContentSize(size);
        auto terrain = std::make_unique<Terrain>(scene, player);
        const auto& columns = terrain->getColumns();
        ASSERT_GE(columns.size(), 2);
        EXPECT_LE(columns.size(), 16);
        for (ptrdiff_t i = 1; i < columns.size(); ++i) {
            EXPECT_GE(columns.at(i)->getPositionX() - columns.at(i - 1)->getBox().getMidX(), Terrain::kMinGap) << i;
        }
        EXPECT_LE(terrain->getBirds().size(), 2 * columns.size());
        terrain.reset();
        scene->onExit();
        scene->release();
        tovik::PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

// A landing scores the column landed on and every column jumped over, doubled when that is more
// than one; landing again where the jump started scores nothing.
TEST_F(TerrainTest, PointsOfALanding) {
    const struct {
        int target;
        int points;
    } cases[] = {{0, 0}, {1, 1}, {2, 4}, {3, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "landing on column " << c.target);
        std::unique_ptr<World> world = playing();
        const auto& columns = world->terrain->getColumns();
        while (columns.size() <= c.target) world->terrain->createTerrain();
        jump(*world, true);
        for (int i = 1; i < c.target; ++i) columns.at(i)->setTag(Passed);  // flown over
        Column* target = columns.at(c.target);
        target->setPositionX(200 - target->getContentSize().width / 2);
        world->player->setPositionY(target->getTop() - 2 + world->player->getHeight() / 2);
        world->terrain->checkCollideWithPlayer(target);
        ASSERT_EQ(world->player->getState(), Player::Landing);
        EXPECT_EQ(world->terrain->getCurrentColumn(), c.target);
        EXPECT_EQ(world->terrain->getPendingPoints(), c.points);
        for (int i = 1; i <= c.target; ++i) EXPECT_EQ(columns.at(i)->getTag(), Counted);
        EXPECT_EQ(world->terrain->getScore(), c.points);
        EXPECT_EQ(world->terrain->getScore(), 0) << "points are taken once";
    }
}

}  // namespace
