#pragma once
// What the two networks' interstitial stand-ins share: one load at a time, answered as
// configured (AdStandIn); a loaded ad is shown once, as a full-screen view over the root view,
// until the player closes it. An ad on screen keeps a reference to itself until then.

#include <cstdint>

#include "ads/AdStandIn.h"
#include "tovik/base/Ref.h"

class PlatformView;
class PlatformViewController;

class StandInInterstitial : public tovik::Ref {
public:
    // The close button's side, in the top right corner of the ad.
    static constexpr double kCloseButtonPoints = 44;

    ~StandInInterstitial() override;

    bool hasAd() const { return _hasAd; }
    bool isShowing() const { return _view != nullptr; }
    // The full-screen view while shown, or null.
    PlatformView* getView() const { return _view; }
    // The player closes the ad.
    void close();

protected:
    explicit StandInInterstitial(AdUnitKind kind);

    void startLoad() { _requests.request(); }
    // Covers `root`'s view with the ad; false when no ad is loaded, one is showing, or there is
    // no root view controller. The ad is used up.
    bool showOn(PlatformViewController* root);

    virtual void didLoad() = 0;
    virtual void didFail(const AdError& error) = 0;
    virtual void didClose() = 0;

private:
    void onAnswer(bool filled);

    AdRequests _requests;
    bool _hasAd = false;
    PlatformView* _view = nullptr;  // owned while shown
};
