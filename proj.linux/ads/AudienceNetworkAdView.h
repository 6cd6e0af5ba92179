#pragma once
// Stand-in for the audience network's banner view: loads when asked, answers through its
// delegate as configured (AdStandIn), refreshes on its own, and reports a tap as a click.

#include <string>

#include "ads/AdStandIn.h"
#include "views/PlatformView.h"

class AudienceNetworkAdView;
class PlatformViewController;

class AudienceNetworkAdViewDelegate {
public:
    virtual ~AudienceNetworkAdViewDelegate() = default;
    virtual void adViewDidLoad(AudienceNetworkAdView* adView) = 0;
    virtual void adViewDidFailWithError(AudienceNetworkAdView* adView, const AdError& error) = 0;
    virtual void adViewDidClick(AudienceNetworkAdView* adView) = 0;
    // The controller from which the network presents what a click opens.
    virtual PlatformViewController* viewControllerForPresentingModalView() = 0;
};

class AudienceNetworkAdView : public PlatformView {
public:
    // The network's banner sizes: 50 points high, or 90 on tablets; as wide as the screen.
    static constexpr double kBannerHeight50 = 50;
    static constexpr double kBannerHeight90 = 90;

    const std::string& getPlacementId() const { return _placementId; }
    PlatformViewController* getRootViewController() const { return _rootViewController; }
    void setDelegate(AudienceNetworkAdViewDelegate* delegate) { _delegate = delegate; }
    AudienceNetworkAdViewDelegate* getDelegate() const { return _delegate; }

    void loadAd() { _requests.request(); }
    bool isAdLoaded() const { return _adLoaded; }
    // The player's tap: a click when an ad is shown, nothing otherwise.
    void tap();

protected:
    // Not retained: the root view controller outlives its banners.
    AudienceNetworkAdView(const std::string& placementId, double width, double height,
                          PlatformViewController* rootViewController);

private:
    void onAnswer(bool filled);

    std::string _placementId;
    PlatformViewController* _rootViewController;
    AudienceNetworkAdViewDelegate* _delegate = nullptr;
    bool _adLoaded = false;
    AdRequests _requests;
};
