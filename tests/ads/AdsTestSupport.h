#pragma once
// The world the advertising tests run in: virtual time driven pass by pass through the main run
// loop, a 375 x 667-point phone (or a tablet), a root view controller whose view the banners
// live in, the ad stand-ins' configuration, and a listener counting the full-screen event.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ads/Ads.h"
#include "ads/AdStandIn.h"
#include "ads/InterstitialPresenter.h"
#include "tovik/base/AutoreleasePool.h"
#include "tovik/base/PoolManager.h"
#include "tovik/director/Director.h"
#include "tovik/base/EventDispatcher.h"
#include "tovik/base/EventListenerCustom.h"
#include "tovik/platform/linux/DeviceProfile.h"
#include "tovik/platform/linux/RunLoop.h"
#include "tovik/platform/linux/VirtualClock.h"
#include "views/PlatformViewController.h"
#include "zamber/utils/StoreProductViewController.h"

namespace adstest {

// The root view controller as the services see it: records interstitial requests and dismisses
// a store sheet the player closes, as the application's root view controller does.
class RecordingRoot : public PlatformViewController,
                      public InterstitialPresenter,
                      public StoreProductViewControllerDelegate {
public:
    static RecordingRoot* create(const ViewRect& frame) {
        auto* root = new RecordingRoot(frame);
        root->autorelease();
        return root;
    }
    void showOrLoadInterstitial(const std::string& unitId) override { interstitialRequests.push_back(unitId); }
    void productViewControllerDidFinish(StoreProductViewController*) override { dismissViewController(true); }

    std::vector<std::string> interstitialRequests;

private:
    explicit RecordingRoot(const ViewRect& frame) : PlatformViewController(frame) {}
};

class AdsWorld : public ::testing::Test {
protected:
    void SetUp() override {
        tovik::Clock::setCurrent(&clock);
        tovik::DeviceProfile::setCurrent(deviceName());
        const tovik::DeviceProfile& device = tovik::DeviceProfile::current();
        root = RecordingRoot::create({0, 0, device.widthPoints, device.heightPoints});
        PlatformViewController::setRoot(root);
        configure("");

        tovik::EventDispatcher* dispatcher = tovik::Director::getInstance()->getEventDispatcher();
        _dispatcherWasEnabled = dispatcher->isEnabled();
        dispatcher->setEnabled(true);
        _listener = tovik::EventListenerCustom::create(AdsWillPresentFullScreenNotification,
                                                       [this](tovik::EventCustom*) { ++fullScreenEvents; });
        dispatcher->addEventListenerWithFixedPriority(_listener, 1);
    }

    void TearDown() override {
        Ads::hideBannerAds();
        // Slide-outs and answers still pending run out; nothing may stay scheduled after them.
        runFor(60);
        tovik::PoolManager::getInstance()->getCurrentPool()->clear();
        runFor(1);
        EXPECT_EQ(tovik::RunLoop::getMain()->getTimerCount(), 0u) << "a timer outlived its owner";
        PlatformViewController::setRoot(nullptr);
        tovik::EventDispatcher* dispatcher = tovik::Director::getInstance()->getEventDispatcher();
        dispatcher->removeEventListener(_listener);
        dispatcher->setEnabled(_dispatcherWasEnabled);
        tovik::DeviceProfile::setCurrent("phone-4.7");
        tovik::Clock::setCurrent(nullptr);
    }

    virtual const char* deviceName() const { return "phone-4.7"; }

    void configure(const std::string& text) {
        std::string error;
        ASSERT_TRUE(AdStandIn::configure(text, &error)) << error;
    }

    // Runs the main loop for `seconds` of virtual time, one refresh per pass.
    void runFor(double seconds) {
        const long passes = std::lround(seconds * tovik::Clock::kRefreshRate);
        for (long i = 0; i < passes; ++i) tovik::RunLoop::getMain()->runOnce();
    }

    double screenHeight() const { return root->getView()->getFrame().height; }

    tovik::VirtualClock clock;
    RecordingRoot* root = nullptr;
    int fullScreenEvents = 0;

private:
    tovik::EventListenerCustom* _listener = nullptr;
    bool _dispatcherWasEnabled = false;
};

}  // namespace adstest
