// The rotate, jump, scale, fade and elastic actions against values worked out by hand from
// their formulas, at the start, the middle, the end and past the end.
#include <cmath>

#include "ActionTestSupport.h"
#include "tovik/2d/ActionEase.h"
#include "tovik/2d/ActionInstant.h"
#include "tovik/2d/FadeTo.h"
#include "tovik/2d/JumpBy.h"
#include "tovik/2d/RotateBy.h"
#include "tovik/2d/RotateTo.h"
#include "tovik/2d/ScaleTo.h"
#include "tovik/2d/Sequence.h"
#include "tovik/2d/TweenFunction.h"

namespace tovik {
namespace {

class ActionCatalogueTest : public ActionTest {
protected:
    void SetUp() override {
        ActionTest::SetUp();
        node = makeNode();
    }

    // Starts the action and steps it through a duration of 1 s: the first tick (0), 0.25,
    // 0.5, 1 and past the end (clamped to 1), handing the node to `check` after each.
    template <class Check>
    void runThrough(ActionInterval* action, Check check) {
        ASSERT_EQ(action->getDuration(), 1.0f);
        action->startWithTarget(node);
        const float dts[] = {0.4f, 0.25f, 0.25f, 0.5f, 0.5f};
        const float progress[] = {0, 0.25f, 0.5f, 1, 1};
        for (int i = 0; i < 5; ++i) {
            action->step(dts[i]);
            SCOPED_TRACE(testing::Message() << "progress " << progress[i]);
            check(progress[i]);
        }
        EXPECT_TRUE(action->isDone());
    }

    PlainNode* node = nullptr;
};

TEST_F(ActionCatalogueTest, RotateToTurnsTheShortWayFromTheStartTakenModulo360) {
    struct Case {
        float from;
        float to;
        float start;  // the start taken modulo 360
        float turn;
    };
    const Case cases[] = {
        {350, 10, 350, 20}, {10, 350, 10, -20}, {-370, 170, -10, 180}, {720, 90, 0, 90},
        {0, 180, 0, 180},   {0, 181, 0, -179},  {-90, 0, -90, 90},     {540, -90, 180, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        node->setRotation(c.from);
        RotateTo* rotate = RotateTo::create(1, c.to);
        runThrough(rotate, [&](float t) {
            EXPECT_FLOAT_EQ(node->getRotation(), c.start + c.turn * t);
            EXPECT_EQ(node->getRotationSkewY(), node->getRotationSkewX());
        });
        EXPECT_EQ(rotate->reverse(), nullptr);
    }
}

TEST_F(ActionCatalogueTest, RotateToKeepsASkewedNodesSkew) {
    node->setRotationSkewX(10);
    node->setRotationSkewY(20);
    runThrough(RotateTo::create(1, 90)->clone(), [&](float t) {
        EXPECT_FLOAT_EQ(node->getRotationSkewX(), 10 + 80 * t);
        EXPECT_FLOAT_EQ(node->getRotationSkewY(), 20 + 70 * t);
    });
}

TEST_F(ActionCatalogueTest, RotateByTurnsFromWhereverTheNodeStands) {
    node->setRotation(30);
    runThrough(RotateBy::create(1, 90), [&](float t) { EXPECT_FLOAT_EQ(node->getRotation(), 30 + 90 * t); });

    // Two angles move the components separately; the reverse negates both.
    node->setRotation(0);
    RotateBy* twoAngles = RotateBy::create(1, 10, -20);
    runThrough(twoAngles, [&](float t) {
        EXPECT_FLOAT_EQ(node->getRotationSkewX(), 10 * t);
        EXPECT_FLOAT_EQ(node->getRotationSkewY(), -20 * t);
    });
    runThrough(twoAngles->reverse(), [&](float t) {
        EXPECT_FLOAT_EQ(node->getRotationSkewX(), 10 - 10 * t);
        EXPECT_FLOAT_EQ(node->getRotationSkewY(), -20 + 20 * t);
    });

    // 3D: each component of (about X, about Y, 2D rotation) by its own angle.
    node->setRotation3D(Vec3(1, 2, 3));
    RotateBy* turn3D = RotateBy::create(1, Vec3(10, 20, 30));
    runThrough(turn3D->clone(), [&](float t) {
        Vec3 r = node->getRotation3D();
        EXPECT_FLOAT_EQ(r.x, 1 + 10 * t);
        EXPECT_FLOAT_EQ(r.y, 2 + 20 * t);
        EXPECT_FLOAT_EQ(r.z, 3 + 30 * t);
    });
    runThrough(turn3D->reverse(), [&](float t) { EXPECT_FLOAT_EQ(node->getRotation3D().z, 33 - 30 * t); });
}

TEST_F(ActionCatalogueTest, JumpByHopsEqualParabolasAlongALinearDelta) {
    // Height 50, 2 jumps, delta (100, 0): y offsets 50 at 0.25 and 0.75, 0 at 0.5 and the end.
    node->setPosition(10, 20);
    JumpBy* jump = JumpBy::create(1, Vec2(100, 0), 50, 2);
    jump->startWithTarget(node);
    struct Case {
        float t;
        Vec2 position;
    };
    const Case cases[] = {{0, {10, 20}},     {0.125f, {22.5f, 57.5f}}, {0.25f, {35, 70}}, {0.5f, {60, 20}},
                          {0.75f, {85, 70}}, {1, {110, 20}}};
    for (const Case& c : cases) {
        jump->update(c.t);
        EXPECT_FLOAT_EQ(node->getPositionX(), c.position.x) << "t " << c.t;
        EXPECT_FLOAT_EQ(node->getPositionY(), c.position.y) << "t " << c.t;
    }

    // The vertical delta is covered linearly under the hop: 10 * 4 * 0.25 + 40 * 0.5 at the middle.
    node->setPosition(0, 0);
    runThrough(JumpBy::create(1, Vec2(0, 40), 10, 1), [&](float t) {
        float frac = std::fmod(t, 1.0f);
        EXPECT_FLOAT_EQ(node->getPositionY(), 40 * frac * (1 - frac) + 40 * t);
    });
    EXPECT_FLOAT_EQ(node->getPositionY(), 40);
}

TEST_F(ActionCatalogueTest, JumpKeepsMovesMadeByOthersDuringTheJump) {
    node->setPosition(10, 20);
    JumpBy* jump = JumpBy::create(1, Vec2(100, 0), 50, 2);
    jump->startWithTarget(node);
    jump->update(0.25f);  // (35, 70)
    node->setPosition(node->getPosition() + Vec2(5, -3));
    jump->update(0.5f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 65);
    EXPECT_FLOAT_EQ(node->getPositionY(), 17);
}

TEST_F(ActionCatalogueTest, JumpReverseCloneAndNegativeJumps) {
    node->setPosition(110, 20);
    JumpBy* jump = JumpBy::create(1, Vec2(100, 0), 50, 2);
    runThrough(jump->reverse(), [&](float t) { EXPECT_FLOAT_EQ(node->getPositionX(), 110 - 100 * t); });
    runThrough(jump->clone(), [&](float t) { EXPECT_FLOAT_EQ(node->getPositionX(), 10 + 100 * t); });

    // A negative number of jumps leaves delta, height and jumps at zero: the node stays.
    node->setPosition(5, 5);
    runThrough(JumpBy::create(1, Vec2(100, 100), 50, -1), [&](float) {
        EXPECT_EQ(node->getPosition(), Vec2(5, 5));
    });
}

TEST_F(ActionCatalogueTest, JumpToReachesItsDestinationAndTakesItsDeltaForOneOnARestart) {
    node->setPosition(50, 50);
    JumpTo* jump = JumpTo::create(1, Vec2(200, 100), 30, 1);
    EXPECT_EQ(jump->reverse(), nullptr);
    JumpTo* copy = jump->clone();
    // Delta (150, 50); at the middle 30 high and half the delta.
    runThrough(jump, [&](float t) {
        float frac = std::fmod(t, 1.0f);
        EXPECT_FLOAT_EQ(node->getPositionX(), 50 + 150 * t);
        EXPECT_FLOAT_EQ(node->getPositionY(), 50 + 120 * frac * (1 - frac) + 50 * t);
    });
    EXPECT_EQ(node->getPosition(), Vec2(200, 100));

    // Started again from (200, 100), the field holds (150, 50): now a destination.
    runThrough(jump, [&](float) {});
    EXPECT_EQ(node->getPosition(), Vec2(150, 50));
    // A clone made before any start still holds the destination.
    runThrough(copy, [&](float) {});
    EXPECT_EQ(node->getPosition(), Vec2(200, 100));
}

TEST_F(ActionCatalogueTest, ScaleToMovesEachFactorLinearly) {
    // One factor: X, Y and Z.
    node->setScaleZ(3);
    runThrough(ScaleTo::create(1, 2), [&](float t) {
        EXPECT_FLOAT_EQ(node->getScaleX(), 1 + t);
        EXPECT_FLOAT_EQ(node->getScaleY(), 1 + t);
        EXPECT_FLOAT_EQ(node->getScaleZ(), 3 - t);
    });
    // Two factors: Z goes to 1.
    node->setScaleZ(3);
    ScaleTo* squash = ScaleTo::create(1, 1.0f, 0.85f);
    EXPECT_EQ(squash->reverse(), nullptr);
    runThrough(squash->clone(), [&](float t) {
        EXPECT_FLOAT_EQ(node->getScaleX(), 2 - t);
        EXPECT_FLOAT_EQ(node->getScaleY(), 2 - 1.15f * t);
        EXPECT_FLOAT_EQ(node->getScaleZ(), 3 - 2 * t);
    });

    // The player's squash on a node of scale 1 ends at X 1, Y 0.85, Z 1.
    PlainNode* player = makeNode();
    ScaleTo* playerSquash = ScaleTo::create(0.6f, 1.0f, 0.85f);
    playerSquash->startWithTarget(player);
    playerSquash->update(1);
    EXPECT_EQ(player->getScaleX(), 1.0f);
    EXPECT_EQ(player->getScaleY(), 0.85f);
    EXPECT_EQ(player->getScaleZ(), 1.0f);
}

TEST_F(ActionCatalogueTest, FadesTruncateTheOpacityAndKeepItsLowByte) {
    struct Case {
        bool fadeIn;
        uint8_t from;
        float t;
        uint8_t expected;
    };
    const Case cases[] = {
        {true, 0, 0.5f, 127},     // 127.5 truncated
        {true, 100, 0.5f, 177},   // 100 + 77.5
        {true, 0, 1, 255},        {false, 255, 0.25f, 191},  // 191.25
        {false, 255, 0.5f, 127},  {false, 255, 1, 0},
        {true, 0, 1.1f, 24},      // 280.5: an ease's overshoot wraps to the low byte
        {true, 0, -0.1f, 231},    // -25.5 truncates toward zero to -25
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.fadeIn ? "in" : "out") << " from " << int(c.from) << " at " << c.t);
        node->setOpacity(c.from);
        FadeTo* fade = c.fadeIn ? static_cast<FadeTo*>(FadeIn::create(1)) : FadeOut::create(1);
        fade->startWithTarget(node);
        fade->update(c.t);
        EXPECT_EQ(node->getOpacity(), c.expected);
    }
    // Without a target nothing is written.
    FadeIn* idle = FadeIn::create(1);
    idle->update(0.5f);
    EXPECT_EQ(idle->getTarget(), nullptr);
}

TEST_F(ActionCatalogueTest, ReversedFadeReturnsToWhereItsSourceStarted) {
    node->setOpacity(40);
    FadeIn* fadeIn = FadeIn::create(1);
    FadeTo* fadeBack = fadeIn->reverse();
    ASSERT_NE(dynamic_cast<FadeOut*>(fadeBack), nullptr);
    runThrough(fadeIn, [&](float t) { EXPECT_EQ(node->getOpacity(), static_cast<uint8_t>(40 + 215 * t)); });
    // The source's start opacity is read when the reverse starts, after the source ran.
    runThrough(fadeBack, [&](float t) { EXPECT_EQ(node->getOpacity(), static_cast<uint8_t>(255 - 215 * t)); });
    EXPECT_EQ(node->getOpacity(), 40);

    // And the other way; a clone has no source and fades fully.
    node->setOpacity(200);
    FadeOut* fadeOut = FadeOut::create(1);
    FadeTo* fadeUp = fadeOut->reverse();
    ASSERT_NE(dynamic_cast<FadeIn*>(fadeUp), nullptr);
    runThrough(fadeOut, [&](float) {});
    runThrough(fadeUp, [&](float) {});
    EXPECT_EQ(node->getOpacity(), 200);
    runThrough(fadeUp->clone(), [&](float) {});
    EXPECT_EQ(node->getOpacity(), 255);
}

TEST_F(ActionCatalogueTest, ReverseKeepsItsSourceAliveUntilItStarts) {
    node->setOpacity(90);
    FadeTo* fadeBack = nullptr;
    {
        auto* source = FadeIn::create(1);
        source->retain();
        fadeBack = source->reverse();
        fadeBack->retain();
        source->startWithTarget(node);
        source->update(1);
        source->release();  // the pool still holds one reference
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
    fadeBack->startWithTarget(node);
    fadeBack->update(1);
    EXPECT_EQ(node->getOpacity(), 90);
    fadeBack->release();
}

TEST_F(ActionCatalogueTest, ElasticCurvesAgainstHandValues) {
    // Period 0.3, s = 0.075: at these points the sine's argument is 5/6 pi (mod 2 pi), so the
    // sine is +-0.5 and the powers of two are exact.
    struct Case {
        float t;
        float out;
    };
    const Case cases[] = {{0.1f, 1.25f}, {0.2f, 1.125f}, {0.5f, 1.015625f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(tweenfunc::elasticEaseOut(c.t, 0.3f), c.out, 2e-6) << "t " << c.t;
    }
    EXPECT_NEAR(tweenfunc::elasticEaseIn(0.5f, 0.3f), -0.015625f, 2e-6);
    EXPECT_NEAR(tweenfunc::elasticEaseIn(0.9f, 0.3f), -0.25f, 2e-6);
    EXPECT_NEAR(tweenfunc::elasticEaseOut(0.075f, 0.3f), 1, 2e-6);  // the sine's zero
    // 0 and 1 pass through exactly.
    EXPECT_EQ(tweenfunc::elasticEaseIn(0, 0.3f), 0.0f);
    EXPECT_EQ(tweenfunc::elasticEaseIn(1, 0.3f), 1.0f);
    EXPECT_EQ(tweenfunc::elasticEaseOut(0, 0.45f), 0.0f);
    EXPECT_EQ(tweenfunc::elasticEaseOut(1, 0.45f), 1.0f);
}

TEST_F(ActionCatalogueTest, ElasticEaseHandsTheEasedProgressToItsInnerAction) {
    ScaleTo* scale = ScaleTo::create(0.8f, 2);
    EaseElasticOut* ease = EaseElasticOut::create(scale);
    EXPECT_EQ(ease->getPeriod(), 0.3f);
    EXPECT_EQ(ease->getDuration(), 0.8f);
    EXPECT_EQ(ease->getInnerAction(), scale);
    ease->startWithTarget(node);
    EXPECT_EQ(scale->getTarget(), node);
    struct Case {
        float t;
        float scale;
    };
    const Case cases[] = {{0, 1}, {0.1f, 2.25f}, {0.5f, 2.015625f}, {1, 2}};
    for (const Case& c : cases) {
        ease->update(c.t);
        EXPECT_NEAR(node->getScaleX(), c.scale, 4e-6) << "t " << c.t;
    }
    ease->stop();  // stops the inner action too
    EXPECT_EQ(scale->getTarget(), nullptr);
    EXPECT_EQ(ease->getTarget(), nullptr);

    EaseElasticIn* easeIn = EaseElasticIn::create(ScaleTo::create(1, 3), 0.3f);
    easeIn->startWithTarget(node);  // from 2
    easeIn->update(0.5f);
    EXPECT_NEAR(node->getScaleX(), 2 - 0.015625f, 4e-6);

    EXPECT_EQ(EaseElasticOut::create(nullptr), nullptr);
    EXPECT_EQ(EaseElasticIn::create(nullptr, 0.3f), nullptr);
}

TEST_F(ActionCatalogueTest, ElasticReverseSwapsTheCurveOverTheInnerReverse) {
    EaseElasticOut* out = EaseElasticOut::create(RotateBy::create(1, 90), 0.45f);
    EaseElastic* reversed = out->reverse();
    auto* in = dynamic_cast<EaseElasticIn*>(reversed);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->getPeriod(), 0.45f);
    node->setRotation(0);
    runThrough(in, [&](float t) {
        EXPECT_NEAR(node->getRotation(), -90 * tweenfunc::elasticEaseIn(t, 0.45f), 1e-4);
    });
    EXPECT_EQ(node->getRotation(), -90.0f);

    auto* back = dynamic_cast<EaseElasticOut*>(in->reverse());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getPeriod(), 0.45f);

    EaseElasticOut* copy = out->clone();
    EXPECT_EQ(copy->getPeriod(), 0.45f);
    EXPECT_NE(copy->getInnerAction(), out->getInnerAction());

    // No reverse under it, none over it; the same for a sequence with such a part.
    EXPECT_EQ(EaseElasticOut::create(ScaleTo::create(1, 2))->reverse(), nullptr);
    EXPECT_EQ(Sequence::create(RotateTo::create(1, 5), RotateBy::create(1, 5), nullptr)->reverse(), nullptr);
}

TEST_F(ActionCatalogueTest, ElasticOverASequenceRunsItsCallbackOnEachCrossingOfTheSplit) {
    // The overshoot crosses the end and swings back under it: the second part is reset and
    // run again at each crossing, as the split rule says.
    int calls = 0;
    Sequence* sequence = Sequence::create(DelayTime::create(1), CallFunc::create([&] { ++calls; }), nullptr);
    EaseElasticOut* ease = EaseElasticOut::create(sequence);
    ease->startWithTarget(node);
    ease->update(0.01f);  // 0.087: before the split (1)
    EXPECT_EQ(calls, 0);
    ease->update(0.1f);  // 1.25: past it
    EXPECT_EQ(calls, 1);
    ease->update(0.25f);  // 0.91: back under it; the callback is reset with update(0), which runs it
    EXPECT_EQ(calls, 2);
    ease->update(1);
    EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace tovik
