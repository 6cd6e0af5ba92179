// A small scene of sequences, repeats, jumps, eases and fades, run through the director's
// scheduler for 600 fixed steps of 1/60 s. Every node's transform and opacity after every
// step is folded into one hash, pinned to the value it had when the test was written: any
// change to action timing, to a formula or to the stepping order shows here. A sprite runs a
// looping frame animation among them, and the frame it shows is folded in too.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ActionTestSupport.h"
#include "SpriteTestSupport.h"
#include "tovik/2d/Animate.h"
#include "tovik/2d/Animation.h"
#include "tovik/2d/ActionEase.h"
#include "tovik/2d/ActionInstant.h"
#include "tovik/2d/FadeTo.h"
#include "tovik/2d/JumpBy.h"
#include "tovik/2d/RepeatForever.h"
#include "tovik/2d/RotateBy.h"
#include "tovik/2d/RotateTo.h"
#include "tovik/2d/ScaleTo.h"
#include "tovik/2d/Sequence.h"
#include "tovik/2d/Sprite.h"
#include "tovik/2d/SpriteFrame.h"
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
            if (auto* sprite = dynamic_cast<Sprite*>(node)) {
                const Rect& shown = sprite->getTextureRect();
                const float frame[2] = {shown.origin.x, shown.origin.y};
                hash.add(frame, sizeof(frame));
            }
        }
    }

    std::vector<Node*> nodes;
};

TEST_F(ActionReplayTest, SixHundredFixedStepsReproduceThePinnedHash) {
    // First: attaching the GL view draws a frame, which would step the actions once more.
    ASSERT_NE(testing::spriteGL(), nullptr) << "no OpenGL ES 2.0 context";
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

    // Flapping: four frames, the second twice as long, three loops, then a pause, forever.
    Texture2D* texture = testing::quadrantTexture();
    Sprite* flapper = Sprite::createWithTexture(texture);
    flapper->setPosition(150, 150);
    root->addChild(flapper);
    nodes.push_back(flapper);
    flapper->retain();
    Vector<AnimationFrame*> flapFrames;
    for (int i = 0; i < 4; ++i) {
        SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(float(i % 2) * 8, float(i / 2) * 8, 8, 8),
                                                            false, Vec2::ZERO, Size(8, 8));
        flapFrames.pushBack(AnimationFrame::create(frame, i == 1 ? 2.0f : 1.0f, ValueMapNull));
    }
    flapper->runAction(RepeatForever::create(
        Sequence::create(Animate::create(Animation::create(flapFrames, 0.07f, 3)), DelayTime::create(0.25f), nullptr)));
    std::vector<int> shownFrames;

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
        shownFrames.push_back(int(flapper->getTextureRect().origin.x / 8 + 2 * (flapper->getTextureRect().origin.y / 8)));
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

    // One animation lasts 3 x 5 units x 0.07 s = 1.05 s, then 0.25 s still: 1.3 s a cycle.
    EXPECT_EQ(shownFrames[0], 0);
    EXPECT_EQ(shownFrames[5], 1);   // 0.1 s: the long second frame
    EXPECT_EQ(shownFrames[15], 2);  // 0.267 s
    EXPECT_EQ(shownFrames[70], 3);  // 1.183 s, in the pause: the last frame stays
    EXPECT_EQ(shownFrames[81], 0);  // 1.35 s: the next cycle started over

    const uint64_t pinned = 0x967665abe263c2dcull;
    EXPECT_EQ(hash.value(), pinned) << std::hex << "hash 0x" << hash.value();
}

}  // namespace
}  // namespace tovik
