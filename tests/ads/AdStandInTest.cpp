// The ad stand-ins' configuration and the interstitial stand-ins.
#include <gtest/gtest.h>

#include "AdsTestSupport.h"
#include "ads/AdNetworkInterstitial.h"
#include "ads/AudienceNetworkInterstitial.h"

namespace {

using adstest::AdsWorld;

// Each case checks both that configure's result matches validity and that error is filled exactly
// when the text is rejected. Empty entries between semicolons are accepted. An entry with no
// outcome, an unknown kind or outcome, a trailing comma, a non-number, a negative number or a
// fourth field is rejected.
TEST(AdStandInConfigurationTest, ParsesEntriesAndRejectsWhatItDoesNotUnderstand) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"audience-banner=fill", true},
        {"audience-banner=fail,fill/2.5/30;network-banner=fail", true},
        {";network-interstitial=fill/0;", true},
        {"audience-banner", false},
        {"sky-banner=fill", false},
        {"audience-banner=maybe", false},
        {"audience-banner=fill,", false},
        {"audience-banner=fill/x", false},
        {"audience-banner=fill/-1", false},
        {"audience-banner=fill/1/2/3", false},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(AdStandIn::configure(c.text, &error), c.valid) << c.text;
        EXPECT_EQ(error.empty(), c.valid) << c.text;
    }
    ASSERT_TRUE(AdStandIn::configure("audience-banner=fail,fill/2.5/30"));
    // A rejected text changes nothing, so the checks below still see the configuration accepted
    // just before.
    ASSERT_FALSE(AdStandIn::configure("network-banner=fail;audience-banner=bad"));  // nothing changes
    const AdBehaviour& banner = AdStandIn::behaviour(AdUnitKind::AudienceBanner);
    EXPECT_EQ(banner.fills, (std::vector<bool>{false, true}));
    EXPECT_DOUBLE_EQ(banner.answerSeconds, 2.5);
    EXPECT_DOUBLE_EQ(banner.refreshSeconds, 30);
    // NetworkBanner was named only in the rejected text, so it shows what an unnamed kind gets: a
    // single outcome that fills.
    EXPECT_EQ(AdStandIn::behaviour(AdUnitKind::NetworkBanner).fills, (std::vector<bool>{true}));

    // Outcomes come in turn and the last repeats; configuring starts the count again.
    const bool expected[] = {false, true, true};
    // With outcomes {false, true}, the third request repeats the last one, true.
    for (bool fills : expected) EXPECT_EQ(AdStandIn::takeNextOutcome(AdUnitKind::AudienceBanner), fills);
    EXPECT_EQ(AdStandIn::requestCount(AdUnitKind::AudienceBanner), 3u);
    // Any accepted configure, even an empty one, resets the request counts.
    ASSERT_TRUE(AdStandIn::configure(""));
    EXPECT_EQ(AdStandIn::requestCount(AdUnitKind::AudienceBanner), 0u);
}

// The fixture is the delegate for both interstitial kinds. Each callback appends a word to events,
// so a test checks which callbacks came, and in what order, as one string.
class InterstitialStandInTest : public AdsWorld, public AudienceNetworkInterstitialDelegate,
                                public AdNetworkInterstitialDelegate {
protected:
    void interstitialAdDidLoad(AudienceNetworkInterstitial*) override { events += "load "; }
    // Clearing the delegate before releasing means the failure callback can drop the last
    // reference to the interstitial from inside its own notification.
    void interstitialAdDidFailWithError(AudienceNetworkInterstitial* interstitial, const AdError&) override {
        events += "fail ";
        // As the root view controller does: let go of it inside its own callback.
        interstitial->setDelegate(nullptr);
        interstitial->release();
    }
    void interstitialAdDidClose(AudienceNetworkInterstitial*) override { events += "close "; }
    void interstitialDidReceiveAd(AdNetworkInterstitial*) override { events += "receive "; }
    void interstitialDidFailToReceiveAd(AdNetworkInterstitial*, const AdError&) override { events += "no-ad "; }
    void interstitialDidDismissScreen(AdNetworkInterstitial*) override { events += "dismiss "; }

    std::string events;
};

TEST_F(InterstitialStandInTest, ALoadedAdCoversTheRootViewOnceUntilClosed) {
    // "fill/2" answers after two seconds: nothing is ready at 1.9, and the last 0.1 brings the
    // receive callback.
    configure("network-interstitial=fill/2");
    AdNetworkInterstitial* interstitial = AdNetworkInterstitial::create();
    interstitial->retain();
    interstitial->setDelegate(this);
    EXPECT_FALSE(interstitial->presentFromRootViewController(root));  // nothing loaded yet
    interstitial->loadRequest();
    runFor(1.9);
    EXPECT_FALSE(interstitial->isReady());
    runFor(0.1);
    EXPECT_EQ(events, "receive ");
    ASSERT_TRUE(interstitial->isReady());
    // A successful present makes the ad's view the root view's only subview and uses the ad up. A
    // second present fails until another load.
    ASSERT_TRUE(interstitial->presentFromRootViewController(root));
    EXPECT_FALSE(interstitial->isReady());  // used up
    ASSERT_EQ(root->getView()->getSubviews().size(), 1u);
    EXPECT_EQ(root->getView()->getSubviews()[0], interstitial->getView());
    EXPECT_DOUBLE_EQ(interstitial->getView()->getFrame().height, 667);
    EXPECT_FALSE(interstitial->presentFromRootViewController(root));
    // Closing reports dismiss and removes the ad's view from the root.
    interstitial->close();
    EXPECT_EQ(events, "receive dismiss ");
    EXPECT_TRUE(root->getView()->getSubviews().empty());
    interstitial->release();
}

TEST_F(InterstitialStandInTest, ADelegateMayLetGoOfAFailedAdInItsCallback) {
    configure("audience-interstitial=fail/1");
    AudienceNetworkInterstitial* interstitial = AudienceNetworkInterstitial::create("placement");
    // After the retain and the pool clear, the test's retain is the only reference left. The
    // failure callback's release frees the object, and the test never releases it again.
    interstitial->retain();
    tovik::PoolManager::getInstance()->getCurrentPool()->clear();
    interstitial->setDelegate(this);
    interstitial->loadAd();
    runFor(1);
    EXPECT_EQ(events, "fail ");  // and the object is gone (ASan checks)
}

}  // namespace
