// A small scene of sequences, repeats, jumps, eases and fades, run through the director's
// scheduler for 600 fixed steps of 1/60 s. Every node's transform and opacity after every
// step is folded into one hash, pinned to the value it had when the test was written: any
// change to action timing, to a formula or to the stepping order shows here.
//
// Sprite-frame animations join the scene once sprites exist.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ActionTestSupport.h"
#include "tovik/2d/ActionEase.h"
#include "tovik/2d/ActionInstant.h"
#include "tovik/2d/FadeTo.h"
#include "tovik/2d/JumpBy.h"
#include "tovik/2d/RepeatForever.h"
#include "tovik/2d/RotateBy.h"
#include "tovik/2d/RotateTo.h"
#include "tovik/2d/ScaleTo.h"
#include "tovik/2d/Sequence.h"
#include "tovik/base/Scheduler.h"

namespace tovik {
namespace {

// FNV-1a, 64-bit.
class Hash {
public:
    void add(const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            _value = (_value ^ bytes[i]) * 1099511628211ull;
        }
    }
    uint64_t value() const { return _value; }

private:
    uint64_t _value = 14695981039346656037ull;
};

class ActionReplayTest : public ActionTest {
protected:
    PlainNode* add(Node* parent, float x, float y) {
        PlainNode* node = PlainNode::create();
        node->setContentSize(Size(40, 20));
        node->setAnchorPoint(Vec2(0.5f, 0.5f));
        node->setPosition(x, y);
        node->setCascadeOpacityEnabled(true);
        parent->addChild(node);
        nodes.push_back(node);
        node->retain();  // kept for the hash even after it leaves the scene
        return node;
    }

    void TearDown() override {
        for (Node* node : nodes) {
            node->stopAllActions();
            node->release();
        }
        ActionTest::TearDown();
    }

    void fold(Hash& hash) const {
        for (Node* node : nodes) {
            hash.add(node->getNodeToParentTransform().m, sizeof(float) * 16);
            uint8_t opacity[2] = {node->getOpacity(), node->getDisplayedOpacity()};
            hash.add(opacity, sizeof(opacity));
        }
    }

    std::vector<Node*> nodes;
};

TEST_F(ActionReplayTest, SixHundredFixedStepsReproduceThePinnedHash) {
    PlainNode* spinner = add(root, 100, 100);
    RepeatForever* spin = RepeatForever::create(RotateBy::create(1.5f, 360));
    spin->setTag(1);
    spinner->runAction(spin);

    PlainNode* bouncer = add(root, 200, 50);
    JumpBy* hop = JumpBy::create(0.8f, Vec2(60, 0), 40, 2);
    bouncer->runAction(RepeatForever::create(Sequence::create(hop, hop->reverse(), nullptr)));

    PlainNode* fader = add(root, 50, 300);
    PlainNode* faderChild = add(fader, 10, 10);
    faderChild->runAction(RepeatForever::create(RotateBy::create(0.7f, -45, 30)));
    fader->runAction(Sequence::create(DelayTime::create(0.5f), FadeOut::create(0.7f), FadeIn::create(0.3f),
                                      CallFunc::create([fader] {
                                          FadeOut* out = FadeOut::create(0.2f);
                                          fader->runAction(RepeatForever::create(
                                              Sequence::create(out, out->reverse(), DelayTime::create(0.1f), nullptr)));
                                      }),
                                      nullptr));

    PlainNode* popper = add(root, 320, 480);
    popper->runAction(Sequence::create(ScaleTo::create(0.2f, 0.1f), EaseElasticOut::create(ScaleTo::create(1.0f, 1.5f)),
                                       DelayTime::create(1), RotateTo::create(0.4f, 200), ScaleTo::create(0.6f, 1.0f, 0.85f),
                                       EaseElasticIn::create(RotateBy::create(0.9f, 90), 0.45f), nullptr));

    PlainNode* bird = add(root, 20, 200);
    bird->setRotationSkewX(5);  // skewed: the rotations set the two components apart
    bird->runAction(RepeatForever::create(Sequence::create(JumpTo::create(1.3f, Vec2(300, 200), 30, 1),
                                                           RotateTo::create(0.2f, -30), JumpTo::create(1.1f, Vec2(20, 200), 30, 1),
                                                           RotateTo::create(0.2f, 30), nullptr)));

    // At 4 s the fader's subtree leaves the scene and a newcomer starts; at 7 s the spinner stops.
    PlainNode* newcomer = nullptr;
    root->runAction(Sequence::create(DelayTime::create(4), CallFunc::create([&] {
                                         fader->removeFromParent();
                                         newcomer = add(root, 400, 400);
                                         newcomer->runAction(RepeatForever::create(Sequence::create(
                                             FadeOut::create(0.25f), FadeIn::create(0.25f), ScaleTo::create(0.5f, 2), nullptr)));
                                     }),
                                     DelayTime::create(3), CallFunc::create([&] { spinner->stopActionByTag(1); }), nullptr));

    Scheduler* scheduler = Director::getInstance()->getScheduler();
    Hash hash;
    for (int frame = 0; frame < 600; ++frame) {
        scheduler->update(1.0f / 60);
        fold(hash);
        if (frame == 0) {
            // Nothing autoreleased survives on the pool's reference alone.
            PoolManager::getInstance()->getCurrentPool()->clear();
        }
    }

    ASSERT_NE(newcomer, nullptr);
    EXPECT_EQ(fader->getNumberOfRunningActions(), 0);
    EXPECT_EQ(spinner->getNumberOfRunningActions(), 0);
    EXPECT_EQ(bouncer->getNumberOfRunningActions(), 1);
    EXPECT_EQ(root->getNumberOfRunningActions(), 0);
    // The popper's chain ended long ago: turned the short way to 200 (by -160), then by 90.
    EXPECT_EQ(popper->getNumberOfRunningActions(), 0);
    EXPECT_FLOAT_EQ(popper->getRotation(), -70);
    EXPECT_FLOAT_EQ(popper->getScaleX(), 1);
    EXPECT_FLOAT_EQ(popper->getScaleY(), 0.85f);

    const uint64_t pinned = 0x3d22091fe6740057ull;
    EXPECT_EQ(hash.value(), pinned) << std::hex << "hash 0x" << hash.value();
}

}  // namespace
}  // namespace tovik
