/*
 * Declares the ad network's interstitial and the delegate it reports to. StandInInterstitial does
 * the loading, holding and showing. This class exposes those steps as loadRequest, isReady and
 * presentFromRootViewController, and turns the base's didLoad, didFail and didClose hooks into
 * delegate calls. Events reach the delegate only while one is set.
 */
#pragma once
// Stand-in for the ad network's interstitial (see StandInInterstitial).

#include <string>

#include "ads/StandInInterstitial.h"

class AdNetworkInterstitial;

class AdNetworkInterstitialDelegate {
public:
    virtual ~AdNetworkInterstitialDelegate() = default;
    virtual void interstitialDidReceiveAd(AdNetworkInterstitial* interstitial) = 0;
    virtual void interstitialDidFailToReceiveAd(AdNetworkInterstitial* interstitial, const AdError& error) = 0;
    virtual void interstitialDidDismissScreen(AdNetworkInterstitial* interstitial) = 0;
};

class AdNetworkInterstitial : public StandInInterstitial {
public:
    // Autoreleased.
    static AdNetworkInterstitial* create();

    void setAdUnitId(const std::string& unitId) { _adUnitId = unitId; }
    const std::string& getAdUnitId() const { return _adUnitId; }
    // The delegate is held as a plain pointer, so it must outlive the interstitial or be cleared
    // before the next event arrives.
    void setDelegate(AdNetworkInterstitialDelegate* delegate) { _delegate = delegate; }
    AdNetworkInterstitialDelegate* getDelegate() const { return _delegate; }

    // Loads with an empty request.
    void loadRequest() { startLoad(); }
    bool isReady() const { return hasAd(); }
    bool presentFromRootViewController(PlatformViewController* root) { return showOn(root); }

private:
    // The constructor is private, so create is the only way to make one.
    AdNetworkInterstitial() : StandInInterstitial(AdUnitKind::NetworkInterstitial) {}

    void didLoad() override;
    void didFail(const AdError& error) override;
    void didClose() override;

    std::string _adUnitId;
    AdNetworkInterstitialDelegate* _delegate = nullptr;  // not owned
};
