#pragma once
// Stand-in for the ad network's banner view: loads when asked, answers through its delegate as
// configured (AdStandIn), refreshes on its own, and reports a tap as opening its full-screen view.

#include <string>

#include "ads/AdStandIn.h"
#include "views/PlatformView.h"

class AdNetworkBannerView;
class PlatformViewController;

class AdNetworkBannerViewDelegate {
public:
    virtual ~AdNetworkBannerViewDelegate() = default;
    virtual void adViewDidReceiveAd(AdNetworkBannerView* view) = 0;
    virtual void adViewDidFailToReceiveAd(AdNetworkBannerView* view, const AdError& error) = 0;
    virtual void adViewWillPresentScreen(AdNetworkBannerView* view) = 0;
    virtual void adViewWillDismissScreen(AdNetworkBannerView* view) = 0;
};

class AdNetworkBannerView : public PlatformView {
public:
    // The network's portrait smart banner: as wide as the screen, and 32, 50 or 90 points high
    // for screens up to 400, up to 720, or more points high.
    static ViewRect portraitSmartBannerFrame(double screenWidth, double screenHeight);

    void setAdUnitId(const std::string& unitId) { _adUnitId = unitId; }
    const std::string& getAdUnitId() const { return _adUnitId; }
    // Not retained: the root view controller outlives its banners.
    void setRootViewController(PlatformViewController* controller) { _rootViewController = controller; }
    PlatformViewController* getRootViewController() const { return _rootViewController; }
    void setDelegate(AdNetworkBannerViewDelegate* delegate) { _delegate = delegate; }
    AdNetworkBannerViewDelegate* getDelegate() const { return _delegate; }

    // Loads with an empty request.
    void loadRequest() { _requests.request(); }
    bool isAdLoaded() const { return _adLoaded; }
    // The player's tap: the full-screen view is about to open when an ad is shown.
    void tap();
    // The player closes that full-screen view.
    void dismissScreen();

protected:
    explicit AdNetworkBannerView(const ViewRect& frame);

private:
    void onAnswer(bool filled);

    std::string _adUnitId;
    PlatformViewController* _rootViewController = nullptr;
    AdNetworkBannerViewDelegate* _delegate = nullptr;
    bool _adLoaded = false;
    bool _screenPresented = false;
    AdRequests _requests;
};
