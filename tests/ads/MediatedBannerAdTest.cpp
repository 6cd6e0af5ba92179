// The mediated banner in virtual time: which network shows, when the fallback asks the second
// network, how banners move, taps, and teardown.
#include <gtest/gtest.h>

#include "AdsTestSupport.h"
#include "ads/AdmobBannerAd.h"
#include "ads/AdsApple.h"
#include "ads/FBBannerAd.h"
#include "ads/MediatedBannerAd.h"

namespace {

using adstest::AdsWorld;

class MediatedBannerAdTest : public AdsWorld {
protected:
    // Shows the banner as the title screen does.
    void showBanner() {
        Ads::showBannerAd("network-unit");
        mediated = static_cast<AdsApple*>(Ads::getBannerAds())->getMediatedBanner();
        ASSERT_NE(mediated, nullptr);
        fb = mediated->getFbBanner();
        admob = mediated->getAdmobBanner();
    }
    double shownY(PlatformView* banner) const { return screenHeight() - banner->getFrame().height / 2; }
    double hiddenY(PlatformView* banner) const { return screenHeight() + banner->getFrame().height / 2; }
    double seenY(PlatformView* banner) const { return banner->getPresentationCenter().y; }
    uint64_t networkRequests() const { return AdStandIn::requestCount(AdUnitKind::NetworkBanner); }

    MediatedBannerAd* mediated = nullptr;
    FBBannerAd* fb = nullptr;
    AdmobBannerAd* admob = nullptr;
};

TEST_F(MediatedBannerAdTest, BothBannersStartOutOfSightInTheRootViewAndOnlyTheAudienceNetworkLoads) {
    configure("audience-banner=fill/1/0");
    showBanner();
    const auto& subviews = root->getView()->getSubviews();
    ASSERT_EQ(subviews.size(), 2u);
    EXPECT_EQ(subviews[0], static_cast<PlatformView*>(admob));  // inserted last, at the back
    EXPECT_EQ(subviews[1], static_cast<PlatformView*>(fb));
    EXPECT_DOUBLE_EQ(fb->getFrame().height, 50);
    EXPECT_DOUBLE_EQ(admob->getFrame().height, 50);
    for (PlatformView* banner : {static_cast<PlatformView*>(fb), static_cast<PlatformView*>(admob)}) {
        EXPECT_DOUBLE_EQ(banner->getCenter().x, 375.0 / 2);
        EXPECT_DOUBLE_EQ(seenY(banner), hiddenY(banner));
    }
    EXPECT_EQ(admob->getAdUnitId(), "network-unit");
    EXPECT_EQ(fb->getPlacementId(), AdsApple::kBannerPlacementId);
    EXPECT_EQ(mediated->getActiveBanner(), nullptr);
    runFor(30);
    EXPECT_EQ(networkRequests(), 0u);
}

TEST_F(MediatedBannerAdTest, TheFirstLoadSlidesInOverThreeTenthsAndARefreshMovesAtOnce) {
    configure("audience-banner=fill/1/30");
    showBanner();
    runFor(1);
    EXPECT_EQ(fb->getState(), kBannerAdStateLoaded);
    EXPECT_EQ(mediated->getActiveBanner(), static_cast<BannerAd*>(fb));
    EXPECT_TRUE(fb->isAnimating());
    EXPECT_DOUBLE_EQ(fb->getCenter().y, shownY(fb));
    runFor(0.15);  // half-way, where ease in and out is half-way too
    EXPECT_NEAR(seenY(fb), screenHeight(), 1e-3);  // time of day in doubles: ~0.1 us steps
    runFor(0.15);
    EXPECT_FALSE(fb->isAnimating());
    EXPECT_DOUBLE_EQ(seenY(fb), shownY(fb));
    EXPECT_DOUBLE_EQ(seenY(admob), hiddenY(admob));

    runFor(31);  // the SDK asks again 30 s after its answer, and is answered at 32
    EXPECT_EQ(AdStandIn::requestCount(AdUnitKind::AudienceBanner), 2u);
    EXPECT_FALSE(fb->isAnimating());
    EXPECT_DOUBLE_EQ(seenY(fb), shownY(fb));
}

TEST_F(MediatedBannerAdTest, TheNetworkIsAskedTenSecondsAfterTheFirstFailureAndSlidesIn) {
    configure("audience-banner=fail/1/3;network-banner=fill/1/20");
    showBanner();
    runFor(1);  // first failure at t = 1
    EXPECT_TRUE(mediated->isAdmobLoaded());
    runFor(9.9);  // further failures at 5 and 9 schedule nothing more
    EXPECT_EQ(networkRequests(), 0u);
    runFor(0.1);  // t = 11: the fallback asks the network
    EXPECT_EQ(networkRequests(), 0u);  // answered a second later
    runFor(1);
    EXPECT_EQ(networkRequests(), 1u);
    EXPECT_EQ(mediated->getActiveBanner(), static_cast<BannerAd*>(admob));
    EXPECT_TRUE(admob->isAnimating());
    runFor(0.3);
    EXPECT_DOUBLE_EQ(seenY(admob), shownY(admob));
    EXPECT_DOUBLE_EQ(seenY(fb), hiddenY(fb));

    runFor(21);  // the network's refresh (asked at 32, answered at 33) moves nothing
    EXPECT_EQ(networkRequests(), 2u);
    EXPECT_FALSE(admob->isAnimating());
    EXPECT_DOUBLE_EQ(seenY(admob), shownY(admob));
}

// The time of day set back an hour (by hand, or by a time service) holds nothing up: the
// fallback asks the network ten seconds after the first failure, and its banner slides in over
// three tenths of a second, the clock set back again mid-way.
TEST_F(MediatedBannerAdTest, SettingTheClockBackHoldsUpNeitherTheFallbackNorTheSlide) {
    configure("audience-banner=fail/1/0;network-banner=fill/1/0");
    showBanner();
    runFor(1);  // the first failure at t = 1: the fallback is due at 11
    clock.stepTimeOfDay(-3600LL * 1000000);
    runFor(11);  // asked at 11, answered at 12
    EXPECT_EQ(networkRequests(), 1u);
    ASSERT_EQ(mediated->getActiveBanner(), static_cast<BannerAd*>(admob));
    EXPECT_TRUE(admob->isAnimating());
    clock.stepTimeOfDay(-3600LL * 1000000);
    runFor(0.3);
    EXPECT_FALSE(admob->isAnimating());
    EXPECT_DOUBLE_EQ(seenY(admob), shownY(admob));
}

TEST_F(MediatedBannerAdTest, AnAudienceAdBeforeTheFallbackKeepsTheNetworkBannerOutOfSight) {
    configure("audience-banner=fail,fill/1/5;network-banner=fill/1/0");
    showBanner();
    runFor(7);  // failure at 1, asked again at 6, fill at 7: the audience banner slides in
    EXPECT_EQ(mediated->getActiveBanner(), static_cast<BannerAd*>(fb));
    EXPECT_TRUE(fb->isAnimating());
    runFor(6);  // the fallback still fires at 11; the network's fill at 12 is ignored
    EXPECT_EQ(networkRequests(), 1u);
    EXPECT_EQ(admob->getState(), kBannerAdStateLoaded);
    EXPECT_EQ(mediated->getActiveBanner(), static_cast<BannerAd*>(fb));
    EXPECT_DOUBLE_EQ(seenY(admob), hiddenY(admob));
    EXPECT_DOUBLE_EQ(seenY(fb), shownY(fb));
}

TEST_F(MediatedBannerAdTest, AnAudienceAdAfterTheNetworkSwapsTheBannersAtOnce) {
    configure("audience-banner=fail,fail,fill/1/15;network-banner=fill/1/0");
    showBanner();
    runFor(12.3);  // the network's banner is in since 12.3
    ASSERT_EQ(mediated->getActiveBanner(), static_cast<BannerAd*>(admob));
    runFor(33 - 12.3);  // failures at 1 and 17, the fill at 33
    EXPECT_EQ(mediated->getActiveBanner(), static_cast<BannerAd*>(fb));
    EXPECT_FALSE(fb->isAnimating());
    EXPECT_DOUBLE_EQ(seenY(fb), shownY(fb));
    EXPECT_DOUBLE_EQ(seenY(admob), hiddenY(admob));
}

TEST_F(MediatedBannerAdTest, AFailedRefreshKeepsTheAdAndLetsTheNetworkTakeOverLater) {
    configure("audience-banner=fill,fail/1/5;network-banner=fill/1/0");
    showBanner();
    runFor(7);  // loaded at 1, failed at 7
    EXPECT_EQ(fb->getState(), kBannerAdStateFailed);
    EXPECT_DOUBLE_EQ(seenY(fb), shownY(fb));
    EXPECT_TRUE(mediated->isAdmobLoaded());
    runFor(11);  // fallback at 17, network fills at 18: the audience banner holds no ad now
    EXPECT_EQ(mediated->getActiveBanner(), static_cast<BannerAd*>(admob));
    EXPECT_FALSE(admob->isAnimating());  // a swap, not a first appearance
    EXPECT_DOUBLE_EQ(seenY(admob), shownY(admob));
    EXPECT_DOUBLE_EQ(seenY(fb), hiddenY(fb));
}

TEST_F(MediatedBannerAdTest, BothNetworksFailingShowNothing) {
    configure("audience-banner=fail/1/5;network-banner=fail/1/5");
    showBanner();
    runFor(40);
    EXPECT_EQ(mediated->getActiveBanner(), nullptr);
    EXPECT_EQ(fb->getState(), kBannerAdStateNone);
    EXPECT_EQ(admob->getState(), kBannerAdStateNone);
    EXPECT_DOUBLE_EQ(seenY(fb), hiddenY(fb));
    EXPECT_DOUBLE_EQ(seenY(admob), hiddenY(admob));
    mediated->show(true);  // no active banner: nothing to move
    EXPECT_FALSE(fb->isAnimating());
}

TEST_F(MediatedBannerAdTest, TappingALoadedBannerSendsTheFullScreenEvent) {
    configure("audience-banner=fill/1/0;network-banner=fill/1/0");
    showBanner();
    fb->tap();  // no ad yet
    EXPECT_EQ(fullScreenEvents, 0);
    runFor(1);
    fb->tap();
    EXPECT_EQ(fullScreenEvents, 1);

    mediated->loadAdmobBanner();
    runFor(1);
    admob->tap();
    EXPECT_EQ(fullScreenEvents, 2);
    admob->dismissScreen();
    EXPECT_EQ(fullScreenEvents, 2);
}

TEST_F(MediatedBannerAdTest, VisibilitySlidesTheActiveBannerOutAndPutsItBackAtOnce) {
    configure("audience-banner=fill/1/0");
    showBanner();
    runFor(2);
    Ads::getBannerAds()->setVisible(false);
    EXPECT_TRUE(fb->isAnimating());
    runFor(0.5);
    EXPECT_FALSE(fb->isAnimating());
    EXPECT_DOUBLE_EQ(seenY(fb), hiddenY(fb));
    Ads::getBannerAds()->setVisible(true);
    EXPECT_FALSE(fb->isAnimating());
    EXPECT_DOUBLE_EQ(seenY(fb), shownY(fb));
}

TEST_F(MediatedBannerAdTest, HidingSlidesBothOutOfTheRootViewAndCancelsThePendingFallback) {
    configure("audience-banner=fail,fill/1/5;network-banner=fill/1/0");
    showBanner();
    runFor(7.5);  // fallback pending (due at 11), audience banner shown since 7
    Ads::hideBannerAds();
    EXPECT_EQ(Ads::getBannerAds(), nullptr);
    EXPECT_EQ(root->getView()->getSubviews().size(), 2u);
    EXPECT_TRUE(fb->isAnimating());
    runFor(0.25);
    EXPECT_GT(seenY(fb), shownY(fb));
    EXPECT_LT(seenY(fb), hiddenY(fb));
    runFor(0.25);
    EXPECT_TRUE(root->getView()->getSubviews().empty());
    runFor(10);
    EXPECT_EQ(networkRequests(), 0u);

    // A later request builds everything anew.
    showBanner();
    EXPECT_EQ(root->getView()->getSubviews().size(), 2u);
    EXPECT_EQ(mediated->getActiveBanner(), nullptr);
}

TEST_F(MediatedBannerAdTest, ARefreshDuringTheSlideOutDoesNotPutTheBannerBack) {
    configure("audience-banner=fill/1/0.2");  // answers at 1, 2.2, 3.4, ...
    showBanner();
    runFor(2);
    Ads::hideBannerAds();
    double previous = seenY(fb);
    for (int pass = 0; pass < 29; ++pass) {  // through the answer at 2.2
        runFor(1.0 / 60);
        EXPECT_GT(seenY(fb), previous) << "pass " << pass;
        previous = seenY(fb);
    }
    runFor(1.0 / 60);
    EXPECT_TRUE(root->getView()->getSubviews().empty());
}

class MediatedBannerAdOnTabletTest : public MediatedBannerAdTest {
protected:
    const char* deviceName() const override { return "tablet"; }
};

TEST_F(MediatedBannerAdOnTabletTest, BannersAreNinetyPointsHigh) {
    showBanner();
    EXPECT_DOUBLE_EQ(fb->getFrame().height, 90);
    EXPECT_DOUBLE_EQ(admob->getFrame().height, 90);
    EXPECT_DOUBLE_EQ(seenY(fb), 1024 + 45);
    EXPECT_DOUBLE_EQ(fb->getCenter().x, 384);
}

}  // namespace
