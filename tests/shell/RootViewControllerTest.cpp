// The root view controller's interstitials: the audience network first, the ad network only when
// it fails, each shown once from the root view, and the last three ad-network ones kept.
#include "RootViewController.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ads/AdStandIn.h"
#include "ads/InterstitialPresenter.h"
#include "tovik/base/PoolManager.h"
#include "tovik/platform/linux/RunLoop.h"
#include "tovik/platform/linux/VirtualClock.h"
#include "views/PlatformViewController.h"

namespace {

class RootViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The virtual clock is made current before the controller exists and is cleared only at
        // the very end of TearDown, so every wait in runFor is measured on it.
        tovik::Clock::setCurrent(&clock);
        controller = RootViewController::create();
        // The extra retain keeps the controller alive when the current pool is cleared, as the
        // second test and TearDown do; TearDown balances it with release.
        controller->retain();
        PlatformViewController::setRoot(controller->makeRootView(320, 480));
    }
    void TearDown() override {
        // The subview list is copied first because each removeFromSuperview changes the list being
        // walked.
        for (PlatformView* view : std::vector<PlatformView*>(rootView()->getSubviews())) view->removeFromSuperview();
        PlatformViewController::setRoot(nullptr);
        controller->release();
        tovik::PoolManager::getInstance()->getCurrentPool()->clear();
        runFor(2);
        std::string error;
        AdStandIn::configure("", &error);
        tovik::Clock::setCurrent(nullptr);
    }
    void configure(const std::string& text) {
        std::string error;
        ASSERT_TRUE(AdStandIn::configure(text, &error)) << error;
    }
    void runFor(double seconds) {
        // The number of run-loop passes is seconds times the refresh rate, rounded; at a rate of
        // 60, runFor(1.5) makes 90 passes.
        const long passes = std::lround(seconds * tovik::Clock::kRefreshRate);
        for (long i = 0; i < passes; ++i) tovik::RunLoop::getMain()->runOnce();
    }
    PlatformView* rootView() const { return controller->getRootView()->getView(); }

    tovik::VirtualClock clock;
    RootViewController* controller = nullptr;
};

TEST_F(RootViewControllerTest, TheRootViewTakesTheAdvertisingFrontsRequests) {
    // SetUp installed the controller's root view as the platform root, so this checks that the
    // root itself answers interstitial requests.
    auto* presenter = dynamic_cast<InterstitialPresenter*>(PlatformViewController::getRoot());
    ASSERT_NE(presenter, nullptr);
    configure("audience-interstitial=fill/1");
    presenter->showOrLoadInterstitial("unit");
    ASSERT_NE(controller->getFbInterstitial(), nullptr);
    EXPECT_EQ(controller->getFbInterstitial()->getPlacementId(), RootViewController::kAudienceInterstitialPlacementId);
}

TEST_F(RootViewControllerTest, AValidAudienceAdIsShownOnceAndTheNextOneLoads) {
    configure("audience-interstitial=fill/1");
    controller->showOrLoadInterstitial("unit");
    AudienceNetworkInterstitial* first = controller->getFbInterstitial();
    ASSERT_NE(first, nullptr);
    // A second request while the first load is unanswered must neither show anything nor start
    // another load.
    controller->showOrLoadInterstitial("unit");  // not answered yet: nothing to show, nothing new
    EXPECT_EQ(controller->getFbInterstitial(), first);
    EXPECT_TRUE(rootView()->getSubviews().empty());

    runFor(1.5);
    // Held so the test can still check and close it once the controller has let it go, its
    // delegate cleared.
    first->retain();
    controller->showOrLoadInterstitial("unit");
    EXPECT_TRUE(first->isShowing());
    EXPECT_EQ(first->getDelegate(), nullptr);
    EXPECT_EQ(rootView()->getSubviews().size(), 1u);
    ASSERT_NE(controller->getFbInterstitial(), nullptr);
    EXPECT_NE(controller->getFbInterstitial(), first) << "the next one loads at once";
    EXPECT_EQ(controller->getInterstitial(), nullptr);
    // Shown and let go, the ad stays up until it is closed.
    first->release();
    // Clearing the pool after the release shows that the view stays on screen with no owner but
    // the root view.
    tovik::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(rootView()->getSubviews().size(), 1u);
    first->close();
    EXPECT_TRUE(rootView()->getSubviews().empty());
}

TEST_F(RootViewControllerTest, OnlyAnAudienceFailureBringsTheAdNetworksAdWhichIsShownWhenReady) {
    configure("audience-interstitial=fail/1;network-interstitial=fill/1");
    controller->showOrLoadInterstitial("unit");
    EXPECT_EQ(controller->getInterstitial(), nullptr) << "the audience network goes first";
    runFor(1.5);
    EXPECT_EQ(controller->getFbInterstitial(), nullptr);
    AdNetworkInterstitial* network = controller->getInterstitial();
    ASSERT_NE(network, nullptr);
    EXPECT_EQ(network->getAdUnitId(), RootViewController::kNetworkInterstitialUnitId);
    // The ad-network interstitial enters the cache as soon as it is made, before it has loaded.
    EXPECT_EQ(controller->getCachedAds(), std::vector<AdNetworkInterstitial*>{network});

    runFor(1.5);
    controller->showOrLoadInterstitial("unit");
    EXPECT_TRUE(network->isShowing());
    EXPECT_EQ(controller->getInterstitial(), nullptr);
    // The shown ad-network ad is no longer held, and no audience ad was held, so a new audience
    // load starts.
    EXPECT_NE(controller->getFbInterstitial(), nullptr) << "with neither kept, the audience network loads again";
    network->close();
}

TEST_F(RootViewControllerTest, TheCacheKeepsTheLastThreeAdNetworkInterstitials) {
    configure("audience-interstitial=fail/1;network-interstitial=fail/1");
    std::vector<AdNetworkInterstitial*> made;
    // Five failed ad-network loads; the cache drops the oldest so that only the last three remain,
    // oldest first.
    for (int round = 0; round < 5; ++round) {
        controller->showOrLoadInterstitial("unit");
        runFor(1.2);  // the audience network fails, the ad network's starts
        ASSERT_NE(controller->getInterstitial(), nullptr) << round;
        made.push_back(controller->getInterstitial());
        // The failed ad is no longer held as the current interstitial, and its delegate is
        // cleared, but it stays in the cache.
        runFor(1.2);  // and fails: nothing is kept but the cache
        EXPECT_EQ(controller->getInterstitial(), nullptr) << round;
        EXPECT_EQ(made.back()->getDelegate(), nullptr) << round;
    }
    EXPECT_EQ(controller->getCachedAds(), (std::vector<AdNetworkInterstitial*>{made[2], made[3], made[4]}));
}

}  // namespace
