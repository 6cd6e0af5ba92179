// The jump curve: where each kind of curve puts its target after chosen times, when it passes
// its apex, and that it can't be copied.

#include <gtest/gtest.h>

#include <cmath>

#include "scene/Objects/Parabol.h"
#include "scene/Objects/Player.h"
#include "tovik/2d/Node.h"
#include "tovik/base/PoolManager.h"

namespace {

class Target : public tovik::Node {
public:
    static Target* make(float x, float y) {
        auto* node = new Target();
        node->init();
        node->setPosition(x, y);
        node->autorelease();
        return node;
    }
};

class JumpCurveTest : public ::testing::Test {
protected:
    void TearDown() override { tovik::PoolManager::getInstance()->getCurrentPool()->clear(); }
};

// The game's jumps at the slowest, a middle and the fastest launch speed, against the closed
// form: height b t - 1125 t² above the launch point, horizontal coordinate speed x t.
TEST_F(JumpCurveTest, GameJumpFollowsTheParabolaFromTheLaunchPoint) {
    for (float speed : {400.0f, 950.0f, 1500.0f}) {
        const float b = speed * Player::kCos20;
        for (float t : {0.1f, 0.25f, 0.5f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << "v " << speed << " t " << t);
            Target* target = Target::make(200, 300);
            Parabol* curve = Parabol::create(-1125, b, 0, speed * Player::kSin20, Parabol::FromStart);
            curve->startWithTarget(target);
            curve->step(t);
            curve->stepY();
            EXPECT_NEAR(target->getPositionY(), 300 + b * t - 1125 * t * t, 1e-2);
            EXPECT_FLOAT_EQ(target->getPositionX(), 200) << "the curve never moves the target sideways";
            EXPECT_NEAR(curve->getX(), speed * Player::kSin20 * t, 1e-3);
        }
    }
    // The fastest jump peaks 1409.539² / 4500 = 441.5 points up after 0.6265 s.
    Parabol* fastest = Parabol::create(-1125, 1500 * Player::kCos20, 0, 1500 * Player::kSin20, Parabol::FromStart);
    EXPECT_NEAR(fastest->getApexHeight(), 441.52, 0.05);
    EXPECT_NEAR(fastest->getRootTime() / 2, 0.62646, 1e-4);
    EXPECT_NEAR(fastest->getSpeed(), 513.0302, 1e-3);
}

// Where each type starts: type 1 (and unknown types) at the target, type 0 a whole curve to the
// left, types 2 and 3 at the apex, and which way x runs.
TEST_F(JumpCurveTest, TypeChoosesTheStartOfTheCurve) {
    const float a = -2, b = 8, c = 1, speed = 3;  // root time 4, apex height 8
    struct Case {
        int type;
        float x0, dx;        // x after start, and its change per second
        float originShift;   // target y minus origin y
    } cases[] = {
        {0, 4, -3, 0}, {1, 0, 3, 0}, {2, 2, -3, 8}, {3, 2, 3, 8}, {7, 0, 3, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "type " << k.type);
        Target* target = Target::make(10, 50);
        Parabol* curve = Parabol::create(a, b, c, speed, static_cast<Parabol::Type>(k.type));
        curve->startWithTarget(target);
        EXPECT_FLOAT_EQ(curve->getX(), k.x0);
        EXPECT_FLOAT_EQ(curve->getOrigin().y, 50 - k.originShift);
        curve->step(0.5f);
        EXPECT_FLOAT_EQ(curve->getX(), k.x0 + k.dx * 0.5f);
        curve->stepY();
        EXPECT_FLOAT_EQ(target->getPositionY(), 50 - k.originShift + c + a * 0.25f + b * 0.5f);
    }
}

TEST_F(JumpCurveTest, FirstStepOfNothingLeavesTheTargetWhereItWas) {
    Target* target = Target::make(200, 312.5f);
    Parabol* curve = Parabol::create(-1125, 700, 0, 250, Parabol::FromStart);
    curve->startWithTarget(target);
    curve->step(0);
    curve->stepY();
    EXPECT_FLOAT_EQ(target->getPositionY(), 312.5f);

    // From the apex, the first step moves the target down by the apex height (plus c).
    Target* other = Target::make(0, 100);
    Parabol* fromApex = Parabol::create(-2, 8, 1, 1, Parabol::FromApex);
    fromApex->startWithTarget(other);
    fromApex->step(0);
    fromApex->stepY();
    EXPECT_FLOAT_EQ(other->getPositionY(), 100 - 8 + 1);
}

// Past the apex is a matter of time only.
TEST_F(JumpCurveTest, FallsDownOnceTimePassesHalfTheRootTime) {
    Target* target = Target::make(0, 0);
    Parabol* curve = Parabol::create(-1125, 1125, 0, 1, Parabol::FromStart);  // apex at t = 0.5
    curve->startWithTarget(target);
    curve->step(0.5f);
    EXPECT_FALSE(curve->isFallDown()) << "at the apex";
    target->setPositionY(-5000);
    curve->step(0.001f);
    EXPECT_TRUE(curve->isFallDown());
    EXPECT_EQ(curve->clone(), nullptr);
    EXPECT_EQ(curve->reverse(), nullptr);
}

}  // namespace
