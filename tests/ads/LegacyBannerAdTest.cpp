// The older banner: a wish to show or hide before the first ad is only remembered; the first ad
// slides the banner in when it is wanted; once loaded, showing and hiding slide it.
#include "ads/LegacyBannerAd.h"

#include <gtest/gtest.h>

#include "AdsTestSupport.h"

namespace {

using adstest::AdsWorld;

class LegacyBannerAdTest : public AdsWorld {
protected:
    void SetUp() override {
        AdsWorld::SetUp();
        configure("network-banner=fill/1");
        makeBanner();
    }
    void TearDown() override {
        banner->removeFromSuperview();
        AdsWorld::TearDown();
    }
    // A new banner in the root view, in place of the last one.
    void makeBanner() {
        if (banner) banner->removeFromSuperview();
        const ViewRect window = root->getView()->getFrame();
        banner = LegacyBannerAd::initWithAdSize(AdNetworkBannerView::portraitSmartBannerFrame(window.width, window.height),
                                                window);
        root->getView()->addSubview(banner);
    }
    // Where the banner is seen: shown, hidden, or on its way.
    std::string place() const {
        const ViewPoint seen = banner->getPresentationCenter();
        if (seen.y == banner->shownCenter().y) return "shown";
        if (seen.y == banner->hiddenCenter().y) return "hidden";
        return "moving";
    }

    LegacyBannerAd* banner = nullptr;
};

TEST_F(LegacyBannerAdTest, WishesBeforeTheFirstAdAreRememberedAndTheAdSlidesItIn) {
    struct Case {
        const char* name;
        bool hideFirst;
        bool showAfterHiding;
        const char* placeAfterLoad;
    } cases[] = {
        {"wanted from the start", false, false, "shown"},
        {"hidden before the ad", true, false, "hidden"},
        {"hidden, then shown again before the ad", true, true, "shown"},
    };
    for (const Case& c : cases) {
        makeBanner();
        if (c.hideFirst) banner->animateHide();
        if (c.showAfterHiding) banner->animateShow();
        EXPECT_EQ(place(), "hidden") << c.name << ": nothing moves before an ad";
        banner->loadRequest();
        runFor(1.1);
        EXPECT_TRUE(banner->isLoaded()) << c.name;
        runFor(0.1);
        if (std::string(c.placeAfterLoad) == "shown") {
            EXPECT_EQ(place(), "moving") << c.name << ": slides for 0.3 s";
        }
        runFor(0.3);
        EXPECT_EQ(place(), c.placeAfterLoad) << c.name;
    }
}

TEST_F(LegacyBannerAdTest, OnceLoadedShowingAndHidingSlideAndALaterAdPutsItBack) {
    banner->loadRequest();
    runFor(1.5);
    ASSERT_EQ(place(), "shown");
    banner->animateHide();
    runFor(0.3);
    EXPECT_EQ(place(), "moving") << "hiding takes 0.5 s";
    runFor(0.3);
    EXPECT_EQ(place(), "hidden");
    EXPECT_FALSE(banner->isVisible());

    banner->animateShow();
    runFor(0.4);
    EXPECT_EQ(place(), "shown");
    banner->setCenter(banner->hiddenCenter());
    banner->loadRequest();  // a later ad while wanted: back in place at once
    runFor(1.02);
    EXPECT_EQ(place(), "shown");

    banner->animateRemove();
    runFor(0.6);
    EXPECT_EQ(banner->getSuperview(), nullptr);
}

}  // namespace
