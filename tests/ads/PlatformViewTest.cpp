// Views: ownership through superviews and animations, and animated positions in virtual time.
#include <gtest/gtest.h>

#include <vector>

#include "tovik/base/AutoreleasePool.h"
#include "tovik/base/PoolManager.h"
#include "tovik/platform/linux/RunLoop.h"
#include "tovik/platform/linux/VirtualClock.h"
#include "views/PlatformView.h"

namespace {

class PlatformViewTest : public ::testing::Test {
protected:
    void SetUp() override { tovik::Clock::setCurrent(&_clock); }
    void TearDown() override {
        for (int i = 0; i < 120; ++i) tovik::RunLoop::getMain()->runOnce();
        EXPECT_EQ(tovik::RunLoop::getMain()->getTimerCount(), 0u);
        tovik::Clock::setCurrent(nullptr);
    }
    // A view owned by the test (one reference), not by a pool.
    static PlatformView* makeView(const ViewRect& frame) {
        PlatformView* view = PlatformView::create(frame);
        view->retain();
        tovik::PoolManager::getInstance()->getCurrentPool()->clear();
        return view;
    }
    void passes(int count) {
        for (int i = 0; i < count; ++i) tovik::RunLoop::getMain()->runOnce();
    }

    tovik::VirtualClock _clock;
};

TEST_F(PlatformViewTest, SuperviewsKeepOneReferenceAndInsertAtAnIndex) {
    PlatformView* parent = makeView({0, 0, 100, 100});
    PlatformView* a = makeView({});
    PlatformView* b = makeView({});
    parent->addSubview(a);
    parent->insertSubview(b, 0);
    EXPECT_EQ(parent->getSubviews(), (std::vector<PlatformView*>{b, a}));
    EXPECT_EQ(a->getReferenceCount(), 2u);
    parent->insertSubview(a, 0);  // moving within the same superview keeps one reference
    EXPECT_EQ(parent->getSubviews(), (std::vector<PlatformView*>{a, b}));
    EXPECT_EQ(a->getReferenceCount(), 2u);
    a->removeFromSuperview();
    EXPECT_EQ(a->getSuperview(), nullptr);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    parent->release();  // b goes with its superview's reference; ours stays
    EXPECT_EQ(b->getSuperview(), nullptr);
    EXPECT_EQ(b->getReferenceCount(), 1u);
    a->release();
    b->release();
}

TEST_F(PlatformViewTest, EaseInOutIsSymmetricAndSlowAtBothEnds) {
    EXPECT_DOUBLE_EQ(PlatformView::easeInOut(0), 0);
    EXPECT_DOUBLE_EQ(PlatformView::easeInOut(1), 1);
    EXPECT_NEAR(PlatformView::easeInOut(0.5), 0.5, 1e-9);
    double previous = 0;
    for (int i = 1; i <= 100; ++i) {
        const double p = i / 100.0;
        const double eased = PlatformView::easeInOut(p);
        EXPECT_GE(eased, previous);
        EXPECT_NEAR(eased, 1 - PlatformView::easeInOut(1 - p), 1e-9);
        previous = eased;
    }
    EXPECT_LT(PlatformView::easeInOut(0.1), 0.1 / 2);
}

TEST_F(PlatformViewTest, AnAnimationMovesThePresentationAndCompletesOnTime) {
    PlatformView* view = makeView({0, 100, 20, 20});  // centre (10, 110)
    int completions = 0;
    bool lastFinished = false;
    view->animateCenter({10, 50}, 0.5, [&](bool finished) {
        ++completions;
        lastFinished = finished;
    });
    EXPECT_DOUBLE_EQ(view->getCenter().y, 50);  // the model takes the end value at once
    EXPECT_DOUBLE_EQ(view->getPresentationCenter().y, 110);
    EXPECT_EQ(view->getReferenceCount(), 2u);  // the animation holds the view
    passes(15);  // half of 0.5 s
    EXPECT_NEAR(view->getPresentationCenter().y, 80, 1e-3);
    passes(14);
    EXPECT_GT(view->getPresentationCenter().y, 50);
    EXPECT_EQ(completions, 0);
    passes(1);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(lastFinished);
    EXPECT_FALSE(view->isAnimating());
    EXPECT_DOUBLE_EQ(view->getPresentationCenter().y, 50);
    EXPECT_EQ(view->getReferenceCount(), 1u);
    view->release();
}

// A fade runs at an even pace from the alpha the view is seen with; a new one takes over from
// there and ends the old one unfinished; a move and a fade run side by side.
TEST_F(PlatformViewTest, AFadeIsLinearAndANewOneStartsWhereTheViewIsSeen) {
    PlatformView* view = makeView({0, 100, 20, 20});
    std::vector<bool> first;
    view->animateAlpha(0, 0.5, [&](bool finished) { first.push_back(finished); });
    view->animateCenter({10, 50}, 0.5);
    EXPECT_FLOAT_EQ(view->getAlpha(), 0);  // the model takes the end value at once
    EXPECT_FLOAT_EQ(view->getPresentationAlpha(), 1);
    EXPECT_TRUE(view->isFading());
    for (const auto& step : {std::make_pair(6, 0.8f), std::make_pair(9, 0.5f), std::make_pair(6, 0.3f)}) {
        passes(step.first);
        EXPECT_NEAR(view->getPresentationAlpha(), step.second, 1e-4);
    }
    EXPECT_TRUE(view->isAnimating()) << "the move goes on beside the fade";
    view->animateAlpha(1, 0.3);  // back in from 0.3: 0.7 to go in 0.3 s
    EXPECT_EQ(first, (std::vector<bool>{false}));
    EXPECT_NEAR(view->getPresentationAlpha(), 0.3f, 1e-4);
    EXPECT_EQ(view->getReferenceCount(), 3u) << "the fade and the move each hold the view";
    passes(9);
    EXPECT_NEAR(view->getPresentationAlpha(), 0.65f, 1e-4);
    passes(9);
    EXPECT_FALSE(view->isFading());
    EXPECT_FLOAT_EQ(view->getPresentationAlpha(), 1);
    passes(12);
    EXPECT_EQ(view->getReferenceCount(), 1u);
    view->release();
}

TEST_F(PlatformViewTest, SettingThePositionDuringAnAnimationNeitherStopsNorJumpsIt) {
    PlatformView* view = makeView({0, 100, 20, 20});
    view->animateCenter({10, 50}, 0.3);
    passes(9);
    const double before = view->getPresentationCenter().y;
    view->setCenter({10, 50});  // the same end set again, as a reloaded banner does
    EXPECT_TRUE(view->isAnimating());
    EXPECT_DOUBLE_EQ(view->getPresentationCenter().y, before);
    view->setCenter({10, 40});  // a new model value carries the rest of the move with it
    EXPECT_DOUBLE_EQ(view->getPresentationCenter().y, before - 10);
    passes(9);
    EXPECT_FALSE(view->isAnimating());
    EXPECT_DOUBLE_EQ(view->getPresentationCenter().y, 40);
    view->release();
}

TEST_F(PlatformViewTest, ANewAnimationStartsWhereTheViewIsSeenAndEndsTheOldOneUnfinished) {
    PlatformView* view = makeView({0, 100, 20, 20});
    std::vector<bool> first;
    view->animateCenter({10, 50}, 0.5, [&](bool finished) { first.push_back(finished); });
    passes(15);
    const double seen = view->getPresentationCenter().y;
    view->animateCenter({10, 110}, 0.5);
    EXPECT_EQ(first, (std::vector<bool>{false}));
    EXPECT_DOUBLE_EQ(view->getPresentationCenter().y, seen);
    EXPECT_EQ(view->getReferenceCount(), 2u);
    passes(30);
    EXPECT_EQ(first.size(), 1u);
    EXPECT_DOUBLE_EQ(view->getPresentationCenter().y, 110);
    EXPECT_EQ(view->getReferenceCount(), 1u);
    view->release();
}

TEST_F(PlatformViewTest, AViewLeftOnlyToItsAnimationLivesUntilTheCompletionRemovesIt) {
    PlatformView* parent = makeView({0, 0, 100, 100});
    PlatformView* child = makeView({0, 0, 10, 10});
    parent->addSubview(child);
    child->animateCenter({5, 200}, 0.5, [child](bool) { child->removeFromSuperview(); });
    child->release();  // the creator lets go, as a torn-down banner's owner does
    passes(29);
    ASSERT_EQ(parent->getSubviews().size(), 1u);
    EXPECT_EQ(child->getReferenceCount(), 2u);
    passes(1);
    EXPECT_TRUE(parent->getSubviews().empty());  // and the child is gone (ASan checks)
    parent->release();
}

}  // namespace
