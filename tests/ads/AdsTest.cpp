// The advertising front: one banner per process until hidden, and the interstitial counting rule.
#include <gtest/gtest.h>

#include "AdsTestSupport.h"
#include "ads/AdmobBannerAd.h"
#include "ads/AdsApple.h"
#include "ads/MediatedBannerAd.h"

namespace {

using adstest::AdsWorld;

using AdsTest = AdsWorld;

// The banner is created only by the first show and keeps that show's unit. A later show with
// another unit returns the same object unchanged.
TEST_F(AdsTest, TheFirstShowMakesTheOneBannerAndLaterShowsKeepIt) {
    Ads::showBannerAd("first-unit");
    Ads* banner = Ads::getBannerAds();
    ASSERT_NE(banner, nullptr);
    Ads::showBannerAd("second-unit");
    EXPECT_EQ(Ads::getBannerAds(), banner);
    EXPECT_EQ(banner->getUnitId(), "first-unit");
    EXPECT_EQ(banner->getType(), 0);
    EXPECT_EQ(static_cast<AdsApple*>(banner)->getMediatedBanner()->getAdmobBanner()->getAdUnitId(), "first-unit");
    EXPECT_EQ(root->getView()->getSubviews().size(), 2u);
    tovik::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(banner->getReferenceCount(), 1u);  // the front's retain outlives the pool
}

TEST_F(AdsTest, HidingWithoutABannerDoesNothing) {
    Ads::hideBannerAds();
    EXPECT_EQ(Ads::getBannerAds(), nullptr);
}

// init on an existing object replaces the type and unit given to create.
TEST_F(AdsTest, InitSetsTypeAndUnit) {
    AdsApple* ads = AdsApple::create(0, "a");
    EXPECT_TRUE(ads->init(3, "b"));
    EXPECT_EQ(ads->getType(), 3);
    EXPECT_EQ(ads->getUnitId(), "b");
}

// The counter is shared across the whole process. Counted requests first bring it to a multiple of
// 7, and the requests those calls forwarded are cleared. From there, counter values 0 through 14
// forward at 0, 7 and 14, which gives the pattern below.
TEST_F(AdsTest, EverySeventhCountedRequestGoesThroughStartingWithTheFirst) {
    // The counter belongs to the process: bring it to a multiple of 7 first.
    while (Ads::getInterstitialCounter() % 7 != 0) Ads::checkAndShowInterstitial("unit", 3, true, true);
    root->interstitialRequests.clear();

    std::string forwarded;
    for (int call = 0; call < 15; ++call) {
        const size_t before = root->interstitialRequests.size();
        Ads::checkAndShowInterstitial("unit", 3, true, true);
        forwarded += root->interstitialRequests.size() > before ? 'X' : '.';
    }
    EXPECT_EQ(forwarded, "X......X......X");
    EXPECT_EQ(root->interstitialRequests.front(), "unit");
}

// An uncounted request neither moves the counter nor waits for it. It is forwarded each time, even
// when the counter stands one past a multiple of 7 after a counted request.
TEST_F(AdsTest, AnUncountedRequestLeavesTheCounterSoEachSuchRequestGoesThrough) {
    while (Ads::getInterstitialCounter() % 7 != 0) Ads::checkAndShowInterstitial("unit", 3, true, true);
    root->interstitialRequests.clear();
    const int counter = Ads::getInterstitialCounter();
    Ads::checkAndShowInterstitial("unit", 3, false, true);
    Ads::checkAndShowInterstitial("unit", 3, false, true);
    EXPECT_EQ(Ads::getInterstitialCounter(), counter);
    EXPECT_EQ(root->interstitialRequests.size(), 2u);

    Ads::checkAndShowInterstitial("unit", 3, true, true);  // counted: the next one is 1 past
    Ads::checkAndShowInterstitial("unit", 3, false, true);
    EXPECT_EQ(root->interstitialRequests.size(), 3u);
}

TEST_F(AdsTest, WithoutARootViewControllerTheRequestGoesNowhere) {
    // With no root, a counted request landing on a multiple of 7 has nowhere to go. The root is
    // set back afterwards because TearDown relies on it.
    PlatformViewController::setRoot(nullptr);
    while (Ads::getInterstitialCounter() % 7 != 0) Ads::checkAndShowInterstitial("unit", 3, true, true);
    Ads::checkAndShowInterstitial("unit", 3, true, true);
    EXPECT_TRUE(root->interstitialRequests.empty());
    PlatformViewController::setRoot(root);
}

}  // namespace
