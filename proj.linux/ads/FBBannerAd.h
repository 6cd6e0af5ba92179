#pragma once
// The audience network's banner, as the mediated banner drives it: starts out of sight at the
// bottom of the screen, reports loads and failures to its BannerAdDelegate, and turns a click
// into "AdsWillPresentFullScreenNotification".

#include <string>

#include "ads/AudienceNetworkAdView.h"
#include "ads/BannerAd.h"

class FBBannerAd : public AudienceNetworkAdView, public AudienceNetworkAdViewDelegate, public BannerAd {
public:
    // A banner for `placementId` in `windowFrame` (the root view's frame), presenting from
    // `rootViewController`: 90 points high on a tablet, 50 elsewhere. Owned by the caller.
    static FBBannerAd* initWithPlacementID(const std::string& placementId, PlatformViewController* rootViewController,
                                           const ViewRect& windowFrame);

    void show(bool animated) override;
    void hide(bool animated) override;
    void remove(bool animated) override;
    // Puts the banner at the shown position at once.
    void relocate();
    BannerAdDelegate* getBannerAdDelegate() const override { return _bannerAdDelegate; }
    void setBannerAdDelegate(BannerAdDelegate* delegate) override { _bannerAdDelegate = delegate; }
    BannerAdState getState() const { return _state; }
    const ViewRect& getWindowFrame() const { return _windowFrame; }
    void setWindowFrame(const ViewRect& frame) { _windowFrame = frame; }

    void adViewDidLoad(AudienceNetworkAdView* adView) override;
    void adViewDidFailWithError(AudienceNetworkAdView* adView, const AdError& error) override;
    void adViewDidClick(AudienceNetworkAdView* adView) override;
    PlatformViewController* viewControllerForPresentingModalView() override;

private:
    FBBannerAd(const std::string& placementId, PlatformViewController* rootViewController, const ViewRect& windowFrame,
               double height);

    BannerAdState _state = kBannerAdStateNone;
    BannerAdDelegate* _bannerAdDelegate = nullptr;  // not owned
    ViewRect _windowFrame;
};
