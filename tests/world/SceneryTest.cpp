// The scenery and the birds in a hosted round: the first scenery, the parallax of each layer,
// the mountains' leapfrog and the windmill's return, what the title screen moves, and the
// birds' perching, take-off, flight and waiting.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "WorldTestSupport.h"
#include "tovik/2d/SpriteFrameCache.h"

namespace {

using game_testing::World;

constexpr float W = game_testing::kWorldWidth;
constexpr float H = game_testing::kWorldHeight;
constexpr float kBirdStep = 0.017f;

class SceneryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(game_testing::worldGL(), nullptr) << "no OpenGL ES 2.0 context"; }

    static std::vector<float> xs(const tovik::Vector<tovik::Sprite*>& sprites) {
        std::vector<float> result;
        for (tovik::Sprite* sprite : sprites) result.push_back(sprite->getPositionX());
        return result;
    }
};

TEST_F(SceneryTest, FirstSceneryReachesTheRightEdge) {
    for (unsigned seed = 1; seed <= 10; ++seed) {
        GameRandom::seed(seed);
        World world;
        const Background* background = world.terrain->getBackground();
        const float landTop = background->getLandTop();
        EXPECT_FLOAT_EQ(landTop, 65 + background->getLand()->getContentSize().height);
        tovik::Sprite* sign = background->getTrees().at(0);
        EXPECT_FLOAT_EQ(sign->getPositionX(), 125);
        EXPECT_FLOAT_EQ(sign->getPositionY(), landTop - 25);
        EXPECT_GE(background->getWindmill()->getPositionX(), 2 * W);
        EXPECT_LE(background->getWindmill()->getPositionX(), 3 * W);
        EXPECT_GE(background->getTrees().back()->getPositionX(), W);
        EXPECT_GE(background->getWater().back()->getPositionX(), W);
        EXPECT_EQ(background->getWater().size() % 3, 0);
        EXPECT_EQ(background->getClouds().size(), 1);
    }
}

// One scroll of 3 points: water and columns 3, trees and windmill 2, mountains 1.5, clouds 1.2;
// the land stays.
TEST_F(SceneryTest, EachLayerScrollsAtItsOwnSpeed) {
    GameRandom::seed(4);
    World world;
    Terrain* terrain = world.terrain;
    const Background* background = terrain->getBackground();
    const struct {
        const char* layer;
        std::vector<float> before;
        const tovik::Vector<tovik::Sprite*>* list;
        tovik::Sprite* sprite;
        float moved;
    } layers[] = {
        {"clouds", xs(background->getClouds()), &background->getClouds(), nullptr, 1.2f},
        {"trees", xs(background->getTrees()), &background->getTrees(), nullptr, 2},
        {"water", xs(background->getWater()), &background->getWater(), nullptr, 3},
        {"mountain 1", {background->getMountain1()->getPositionX()}, nullptr, background->getMountain1(), 1.5f},
        {"mountain 2", {background->getMountain2()->getPositionX()}, nullptr, background->getMountain2(), 1.5f},
        {"windmill", {background->getWindmill()->getPositionX()}, nullptr, background->getWindmill(), 2},
        {"land", {background->getLand()->getPositionX()}, nullptr, background->getLand(), 0},
    };
    std::vector<float> columnsBefore;
    for (Column* column : terrain->getColumns()) columnsBefore.push_back(column->getPositionX());

    terrain->movingBackground(3);
    terrain->movingColumn(false, 3);

    for (const auto& layer : layers) {
        SCOPED_TRACE(layer.layer);
        const std::vector<float> after = layer.list != nullptr ? xs(*layer.list) : std::vector<float>{layer.sprite->getPositionX()};
        // A small scroll removes nothing (a new cloud may come at the right).
        ASSERT_GE(after.size(), layer.before.size());
        for (size_t i = 0; i < layer.before.size(); ++i) EXPECT_NEAR(layer.before[i] - after[i], layer.moved, 1e-3);
    }
    for (size_t i = 0; i < columnsBefore.size(); ++i) {
        EXPECT_NEAR(columnsBefore[i] - terrain->getColumns().at(static_cast<ptrdiff_t>(i))->getPositionX(), 3, 1e-3);
    }
    // The third layer of every water tile follows the first.
    const auto& water = background->getWater();
    for (ptrdiff_t i = 0; i < water.size(); i += 3) EXPECT_EQ(water.at(i + 2)->getPositionX(), water.at(i)->getPositionX());
}

// Scrolled far: the two mountains always cover the screen with a 2-point overlap, the windmill
// comes back between 2 W and 4 W ahead, and trees and water keep reaching the right edge.
TEST_F(SceneryTest, LongScrollKeepsTheSceneryWhole) {
    GameRandom::seed(21);
    World world;
    Background* background = world.terrain->getBackground();
    tovik::Sprite* m1 = background->getMountain1();
    tovik::Sprite* m2 = background->getMountain2();
    const float width = m1->getContentSize().width;
    int windmillReturns = 0;
    for (int step = 0; step < 3000; ++step) {
        const float millBefore = background->getWindmill()->getPositionX();
        background->movingBackground(7);
        const float millAfter = background->getWindmill()->getPositionX();
        if (millAfter > millBefore) {
            ++windmillReturns;
            EXPECT_GE(millAfter, 2 * W - 7);
            EXPECT_LE(millAfter, 4 * W);
        }
        tovik::Sprite* left = m1->getPositionX() < m2->getPositionX() ? m1 : m2;
        tovik::Sprite* right = left == m1 ? m2 : m1;
        ASSERT_NEAR(right->getPositionX(), left->getPositionX() + width - 2, 0.01f) << "step " << step;
        ASSERT_LE(left->getPositionX(), 0);
        ASSERT_GE(right->getPositionX() + width, W);
        ASSERT_GE(background->getTrees().back()->getPositionX(), W - 7);
        ASSERT_GE(background->getWater().back()->getPositionX(), W - 7);
        ASSERT_LT(background->getTrees().size(), 20) << "old trees are removed";
        ASSERT_LT(background->getWater().size(), 30) << "old water is removed";
    }
    EXPECT_GE(windmillReturns, 3);
}

// On the title screen only the clouds come and go; the water rocks between its marks.
TEST_F(SceneryTest, TitleScreenOnlyDriftsCloudsAndRocksWater) {
    GameRandom::seed(9);
    World world;
    const Background* background = world.terrain->getBackground();
    const std::vector<float> trees = xs(background->getTrees());
    const std::vector<float> water = xs(background->getWater());
    tovik::Sprite* firstCloud = background->getClouds().at(0);
    const float low = 65 - background->getWater().at(0)->getContentSize().height / 3;
    float lowest = 1000, highest = -1000;
    bool cloudReplaced = false;
    for (int frame = 0; frame < 4000; ++frame) {
        world.frame();
        const float y = background->getWater().at(0)->getPositionY();
        lowest = std::min(lowest, y);
        highest = std::max(highest, y);
        cloudReplaced = cloudReplaced || !background->getClouds().contains(firstCloud);
    }
    EXPECT_EQ(xs(background->getTrees()), trees);
    EXPECT_EQ(xs(background->getWater()), water);
    EXPECT_TRUE(cloudReplaced) << "clouds drift 0.2 per frame and leave";
    EXPECT_NEAR(lowest, low, 0.31f);
    EXPECT_NEAR(highest, 60, 0.31f);
    // All tiles of a layer share their height.
    const auto& tiles = background->getWater();
    for (ptrdiff_t i = 3; i < tiles.size(); ++i) EXPECT_EQ(tiles.at(i)->getPositionY(), tiles.at(i % 3)->getPositionY());
}

class BirdTest : public SceneryTest {
protected:
    Bird* perch(World& world, float x, float y) {
        Bird* bird = Bird::create();
        world.scene->addChild(bird, 11);
        bird->landed(x, y);
        return bird;
    }
    static int updatesUntilAway(Bird* bird, int limit) {
        int updates = 0;
        while (bird->getState() == Bird::Perched && updates < limit) {
            bird->update(kBirdStep);
            ++updates;
        }
        return updates;
    }
};

// A perched bird shows its resting frame and leaves after 2 to 4 s by itself, unless it sits
// within 20 points of the right edge or waits.
TEST_F(BirdTest, PerchedBirdTakesOffByItself) {
    GameRandom::seed(17);
    World world;
    for (int i = 0; i < 10; ++i) {
        Bird* bird = perch(world, 300, 500);
        EXPECT_TRUE(bird->isFrameDisplayed(tovik::SpriteFrameCache::getInstance()->getSpriteFrameByName("b0.png")));
        EXPECT_GE(bird->getRandomLand(), 1);
        EXPECT_LE(bird->getRandomLand(), 100);
        const int updates = updatesUntilAway(bird, 1000);
        EXPECT_EQ(bird->getState(), Bird::FlyingAway);
        EXPECT_GE(updates * kBirdStep, 2);
        EXPECT_LE(updates * kBirdStep, 4 + 2 * kBirdStep);
    }
    Bird* atTheEdge = perch(world, W - 15, 500);
    EXPECT_EQ(updatesUntilAway(atTheEdge, 1000), 1000);

    Bird* waiting = perch(world, 300, 500);
    waiting->wait();
    EXPECT_EQ(updatesUntilAway(waiting, 1000), 1000) << "a waiting bird doesn't leave by itself";
    waiting->moveLeft(1);
    EXPECT_EQ(waiting->getState(), Bird::FlyingAway) << "the next scroll sends it away";
    EXPECT_FALSE(waiting->isWait());
}

// Flying away to the right ignores the scroll; to the left it drifts with three quarters of it.
// Flying birds move 6 points per update and never sink below 200.
TEST_F(BirdTest, FlightFollowsTheScrollAndStaysUp) {
    GameRandom::seed(23);
    World world;
    for (bool left : {false, true}) {
        Bird* bird = perch(world, 300, 500);
        do bird->flyUp();
        while (bird->isFlyingLeft() != left);
        EXPECT_NEAR(bird->getVelocity().length(), 6, 1e-4);
        bird->moveLeft(8);
        EXPECT_FLOAT_EQ(bird->getPositionX(), left ? 294 : 300);
        EXPECT_EQ(bird->isFlippedX(), left);
    }
    Bird* low = perch(world, 300, 190);
    low->flyTo(320, 0);
    ASSERT_LT(low->getVelocity().y, 0);
    low->update(kBirdStep);
    EXPECT_GT(low->getPositionY(), 190) << "turned upward";
    EXPECT_GT(low->getVelocity().y, 0);

    // Flying in: lands on its spot, shows the resting frame.
    Bird* incoming = perch(world, 100, 600);
    incoming->flyTo(400, 400);
    for (int i = 0; i < 200 && incoming->getState() == Bird::FlyingTo; ++i) incoming->update(kBirdStep);
    EXPECT_EQ(incoming->getState(), Bird::Perched);
    EXPECT_GE(incoming->getPositionX(), 410);
    EXPECT_LE(incoming->getPositionX(), 435);
    EXPECT_FLOAT_EQ(incoming->getPositionY(), 400 + incoming->getHeight() / 2);
}

// The first bird of a round flies onto the character's head and waits there; it leaves during
// the scroll-in.
TEST_F(BirdTest, FirstBirdWaitsOnTheCharacter) {
    for (unsigned seed = 1; seed <= 5; ++seed) {
        GameRandom::seed(seed);
        World world;
        ASSERT_GE(world.terrain->getBirds().size(), 1);
        Bird* first = world.terrain->getBirds().at(0);
        EXPECT_EQ(first->getState(), Bird::FlyingTo);
        EXPECT_TRUE(first->isWait());
        Player* player = world.player;
        const tovik::Vec2 spot = first->getLanded();
        EXPECT_GE(spot.x, W / 2 - player->getWidth() / 3 + 10);
        EXPECT_LE(spot.x, W / 2 - player->getWidth() / 3 + 35);
        EXPECT_FLOAT_EQ(spot.y, H / 2 - 240 + player->getHeight() + player->getHeightSpring() - 5 +
                                    first->getHeight() / 2);
        for (int i = 0; i < 600; ++i) world.frame();
        EXPECT_EQ(first->getState(), Bird::Perched) << "arrived";
        // Perched, it hops 5 points either way but stays on the head.
        EXPECT_GE(first->getPositionX(), first->getColumnX() + 5);
        EXPECT_LE(first->getPositionX(), first->getColumnX() + 40);
        first->retain();
        world.startGame();
        for (int i = 0; i < 40; ++i) world.frame();
        EXPECT_EQ(first->getState(), Bird::FlyingAway);
        first->release();
    }
}

}  // namespace

namespace {

// Birds come in groups on new columns: the first group on the second or third column, later
// ones every 3 to 6 columns, perched just right of the column's left edge; one group in five
// has a second bird.
TEST_F(BirdTest, GroupsPerchOnEveryThirdToSixthColumn) {
    int groups = 0, pairs = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        GameRandom::seed(seed);
        World world;
        Terrain* terrain = world.terrain;
        while (terrain->getColumns().size() < 40) terrain->createTerrain();
        const auto& columns = terrain->getColumns();
        const auto& birds = terrain->getBirds();
        std::vector<int> groupColumns;
        for (ptrdiff_t b = 1; b < birds.size(); ++b) {
            Bird* bird = birds.at(b);
            ASSERT_EQ(bird->getState(), Bird::Perched);
            int on = -1;
            for (ptrdiff_t c = 1; c < columns.size(); ++c) {
                const float offset = bird->getPositionX() - columns.at(c)->getPositionX();
                if (offset >= 20 && offset <= 22 + 1e-3f) on = static_cast<int>(c);
            }
            if (on < 0) {  // the second bird of a group sits further right on the same column
                ASSERT_FALSE(groupColumns.empty());
                Bird* first = birds.at(b - 1);
                const float offset = bird->getPositionX() - first->getPositionX();
                EXPECT_GE(offset, 20);
                EXPECT_LE(offset, 1.5f * bird->getWidth() + 1e-3f);
                EXPECT_FLOAT_EQ(bird->getPositionY(), first->getPositionY());
                ++pairs;
                continue;
            }
            EXPECT_FLOAT_EQ(bird->getPositionY(), columns.at(on)->getTop() + bird->getHeight() / 2);
            groupColumns.push_back(on);
            ++groups;
        }
        ASSERT_GE(groupColumns.size(), 2u);
        EXPECT_TRUE(groupColumns[0] == 1 || groupColumns[0] == 2) << groupColumns[0];
        for (size_t g = 1; g < groupColumns.size(); ++g) {
            const int apart = groupColumns[g] - groupColumns[g - 1];
            EXPECT_TRUE(apart >= 3 && apart <= 6) << apart;
        }
    }
    EXPECT_NEAR(static_cast<double>(pairs) / groups, 0.2, 0.07);
}

}  // namespace

namespace {

// After 7 s without a touch the first two birds come to the character's head or to the next
// column and wait there; a touch sends a bird on the character's head away again.
TEST_F(BirdTest, IdleCharacterAttractsTheFirstTwoBirds) {
    int checked = 0;
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        GameRandom::seed(seed);
        World world;
        world.startGame();
        while (world.state != World::Playing) world.frame();
        int frames = 0;
        while (world.player->getTimeWait() <= 7 && frames < 1000) {
            world.frame();
            ++frames;
        }
        const auto& birds = world.terrain->getBirds();
        if (birds.empty()) continue;
        ++checked;
        world.frame();
        Column* current = world.terrain->getColumns().at(world.terrain->getCurrentColumn());
        Column* next = world.terrain->getColumns().at(world.terrain->getCurrentColumn() + 1);
        const float head = current->getTop() + world.player->getHeight() + world.player->getHeightSpring() - 6;
        for (ptrdiff_t i = 0; i < std::min<ptrdiff_t>(2, birds.size()); ++i) {
            Bird* bird = birds.at(i);
            EXPECT_TRUE(bird->isWait());
            EXPECT_EQ(bird->getState(), Bird::FlyingTo);
            const tovik::Vec2 spot = bird->getLanded();
            const bool onHead = spot.y == head + bird->getHeight() / 2 && spot.x >= 200 - world.player->getWidth() / 3 + 10 &&
                                spot.x <= 200 - world.player->getWidth() / 3 + 35;
            const bool onNext = spot.y == next->getTop() + bird->getHeight() / 2 &&
                                spot.x >= next->getPositionX() + 10 && spot.x <= next->getPositionX() + 35;
            EXPECT_TRUE(onHead || onNext) << spot.x << ", " << spot.y;
        }
        for (ptrdiff_t i = 2; i < birds.size(); ++i) EXPECT_FALSE(birds.at(i)->isWait());
    }
    EXPECT_GE(checked, 4) << "most rounds still have birds after 7 s";
}

// On the title screen the character blinks or waves when its countdown runs out.
TEST_F(BirdTest, TitleScreenCharacterBlinksOrWaves) {
    int blinks = 0, waves = 0;
    for (unsigned seed = 1; seed <= 10; ++seed) {
        GameRandom::seed(seed);
        World world;
        Player* player = world.player;
        const tovik::SpriteFrame* closed = tovik::SpriteFrameCache::getInstance()->getSpriteFrameByName("mat4.png");
        float previous = player->getNextIdle();
        while (player->getNextIdle() <= previous) {
            previous = player->getNextIdle();
            world.frame();
        }
        // The frame that drew the next countdown started the animation.
        const bool blink = player->getEyes()->isFrameDisplayed(const_cast<tovik::SpriteFrame*>(closed));
        float turned = 0;
        for (int i = 0; i < 30; ++i) {
            world.frame();
            turned = std::max(turned, std::abs(player->getHand()->getRotation()));
        }
        if (blink) {
            ++blinks;
            EXPECT_EQ(turned, 0);
        } else {
            ++waves;
            EXPECT_GT(turned, 30) << "the hand swings to -40 and 50 degrees";
        }
        for (int i = 0; i < 90; ++i) world.frame();
        EXPECT_TRUE(player->getEyes()->isFrameDisplayed(
            tovik::SpriteFrameCache::getInstance()->getSpriteFrameByName("mat1.png")));
        EXPECT_EQ(player->getHand()->getRotation(), 0);
    }
    EXPECT_GT(blinks, 0);
    EXPECT_GT(waves, 0);
}

}  // namespace
