// Frame animation: split times, loops, frames shown per update, the frame-displayed event,
// restoring the original frame, reverse and clone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SpriteTestSupport.h"
#include "tovik/2d/Animate.h"
#include "tovik/2d/Animation.h"
#include "tovik/2d/AnimationCache.h"
#include "tovik/2d/Sprite.h"
#include "tovik/2d/SpriteFrame.h"
#include "tovik/base/EventCustom.h"
#include "tovik/base/EventDispatcher.h"
#include "tovik/base/EventListenerCustom.h"

namespace tovik {
namespace {

class AnimateTest : public testing::SpriteTest {
protected:
    // Cuts four 4 x 4 frames side by side from the top row of the shared texture, at x = 0, 4, 8
    // and 12, and puts a sprite on the running root as the target for every Animate.
    void SetUp() override {
        SpriteTest::SetUp();
        texture = testing::quadrantTexture();
        for (int i = 0; i < 4; ++i) {
            frames.push_back(SpriteFrame::createWithTexture(texture, Rect(float(i * 4), 0, 4, 4), false, Vec2::ZERO,
                                                            Size(4, 4)));
        }
        sprite = Sprite::createWithTexture(texture);
        root->addChild(sprite);
    }

    // Builds an animation from the fixture's frames by index, one delay unit each, so the duration
    // is count × delay × loops: three frames at 0.1 over 2 loops last 0.6.
    Animation* animation(std::initializer_list<int> frameIndices, float delay, unsigned loops = 1) {
        Animation* result = Animation::create();
        for (int index : frameIndices) {
            result->addSpriteFrame(frames[size_t(index)]);
        }
        result->setDelayPerUnit(delay);
        result->setLoops(loops);
        return result;
    }

    // The index of the frame the sprite shows, -1 for none of them.
    int shown() const {
        // The first matching index wins; a sprite showing none of the four frames gives -1.
        for (size_t i = 0; i < frames.size(); ++i) {
            if (sprite->isFrameDisplayed(frames[i])) return int(i);
        }
        return -1;
    }

    Texture2D* texture = nullptr;
    std::vector<SpriteFrame*> frames;
    Sprite* sprite = nullptr;
};

// Three equal frames split unit time at 0, 1/3 and 2/3; update takes unit time, so 0.3 is still
// before 1/3 and shows frame 0, 0.5 shows frame 1 and 1 shows frame 2.
TEST_F(AnimateTest, FramesShowAtTheirSplitTimes) {
    Animate* animate = Animate::create(animation({0, 1, 2}, 0.1f));
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.3f);
    ASSERT_EQ(animate->getSplitTimes().size(), 3u);
    EXPECT_FLOAT_EQ(animate->getSplitTimes()[1], 1 / 3.0f);
    EXPECT_FLOAT_EQ(animate->getSplitTimes()[2], 2 / 3.0f);

    animate->startWithTarget(sprite);
    animate->update(0);
    EXPECT_EQ(shown(), 0);
    animate->update(0.3f);
    EXPECT_EQ(shown(), 0);
    animate->update(0.5f);
    EXPECT_EQ(shown(), 1);
    animate->update(1);
    EXPECT_EQ(shown(), 2);
}

TEST_F(AnimateTest, LoopsStartAgainFromTheFirstFrame) {
    Animate* animate = Animate::create(animation({0, 1, 2}, 0.1f, 2));
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.6f);
    animate->startWithTarget(sprite);
    animate->update(0);
    // With two loops each loop takes half of unit time: 0.45 is 0.9 of the first loop, past 2/3,
    // so frame 2 shows.
    animate->update(0.45f);
    EXPECT_EQ(shown(), 2);
    animate->update(0.5f);  // second loop begins
    EXPECT_EQ(shown(), 0);
    animate->update(1);  // the end shows every frame not yet shown: ends on the last
    EXPECT_EQ(shown(), 2);
}

TEST_F(AnimateTest, ALongerFrameStaysLongerAndSkippedFramesStillPass) {
    Vector<AnimationFrame*> list;
    list.pushBack(AnimationFrame::create(frames[0], 1, ValueMapNull));
    list.pushBack(AnimationFrame::create(frames[1], 2, ValueMapNull));
    list.pushBack(AnimationFrame::create(frames[2], 1, ValueMapNull));
    // Delay units 1, 2 and 1 make 4 units, so the split times are 0, 0.25 and 0.75; 0.3 and 0.7
    // both fall in frame 1's span and 0.8 passes 0.75.
    Animation* anim = Animation::create(list, 0.1f);
    EXPECT_FLOAT_EQ(anim->getTotalDelayUnits(), 4);
    Animate* animate = Animate::create(anim);
    EXPECT_FLOAT_EQ(animate->getSplitTimes()[2], 0.75f);

    animate->startWithTarget(sprite);
    animate->update(0.3f);
    EXPECT_EQ(shown(), 1);
    animate->update(0.7f);
    EXPECT_EQ(shown(), 1);  // frame 1 lasts half the loop
    animate->update(0.8f);
    EXPECT_EQ(shown(), 2);
}

TEST_F(AnimateTest, FramesWithUserInfoAnnounceThemselvesEachTimeTheyShow) {
    ValueMap info;
    info["step"] = Value("landing");
    Vector<AnimationFrame*> list;
    list.pushBack(AnimationFrame::create(frames[0], 1, ValueMapNull));
    list.pushBack(AnimationFrame::create(frames[1], 1, info));
    // Two frames over two loops: frame 1 takes the second half of each loop, so 0.3 and 0.8 land
    // in it once per loop while 0.6 goes back to frame 0; that gives the two announcements
    // expected below.
    Animate* animate = Animate::create(Animation::create(list, 0.1f, 2));

    std::vector<std::string> heard;
    EventListenerCustom* listener =
        EventListenerCustom::create(Animate::FRAME_DISPLAYED_NOTIFICATION, [&](EventCustom* event) {
            auto* data = static_cast<Animate::FrameDisplayedInfo*>(event->getUserData());
            EXPECT_EQ(data->target, sprite);
            heard.push_back(data->userInfo->at("step").asString());
        });
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->addEventListenerWithFixedPriority(listener, 1);

    animate->startWithTarget(sprite);
    for (float t : {0.0f, 0.3f, 0.6f, 0.8f, 1.0f}) {
        animate->update(t);
    }
    // Removed before the check so the listener, which holds `heard` and `sprite` by reference, is
    // no longer registered when the test ends.
    dispatcher->removeEventListener(listener);
    EXPECT_EQ(heard, (std::vector<std::string>{"landing", "landing"}));
}

TEST_F(AnimateTest, RestoringAnimationPutsTheOriginalFrameBack) {
    // Frame 3 is not in the animation, so after stop the restored frame can't be mistaken for an
    // animated one.
    sprite->setSpriteFrame(frames[3]);
    Animation* anim = animation({0, 1}, 0.1f);
    anim->setRestoreOriginalFrame(true);
    Animate* animate = Animate::create(anim);
    animate->startWithTarget(sprite);
    animate->update(0.6f);
    EXPECT_EQ(shown(), 1);
    animate->stop();
    EXPECT_EQ(shown(), 3);
}

TEST_F(AnimateTest, ReverseRunsTheFramesBackwardsAndCloneSharesThem) {
    Animation* anim = animation({0, 1, 2}, 0.1f, 3);
    anim->setRestoreOriginalFrame(true);
    // The reverse keeps the loop count and the restore flag but orders the frames 2, 1, 0, so its
    // first update shows frame 2.
    Animate* reversed = Animate::create(anim)->reverse();
    ASSERT_EQ(reversed->getAnimation()->getFrames().size(), 3);
    EXPECT_EQ(reversed->getAnimation()->getLoops(), 3u);
    EXPECT_TRUE(reversed->getAnimation()->getRestoreOriginalFrame());
    reversed->startWithTarget(sprite);
    reversed->update(0);
    EXPECT_EQ(shown(), 2);

    Animation* copy = anim->clone();
    EXPECT_EQ(copy->getFrames().at(1), anim->getFrames().at(1));
    // A clone of the action keeps the duration of three frames at 0.1 over three loops: 0.9.
    EXPECT_FLOAT_EQ(Animate::create(anim)->clone()->getDuration(), 0.9f);
    reversed->stop();
}

TEST_F(AnimateTest, TheAnimationCacheFindsNothingAndTheSpriteKeepsItsFrame) {
    EXPECT_EQ(AnimationCache::getInstance()->getAnimation("birds"), nullptr);
    sprite->setSpriteFrame(frames[2]);
    // With no animation of that name in the cache, the call leaves the sprite on frame 2.
    sprite->setDisplayFrameWithAnimationName("birds", 0);
    EXPECT_EQ(shown(), 2);
    // The cache is a singleton; destroying it keeps this lookup from leaving one behind for later
    // tests.
    AnimationCache::destroyInstance();
}

}  // namespace
}  // namespace tovik
