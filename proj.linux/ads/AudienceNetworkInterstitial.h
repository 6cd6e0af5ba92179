/*
 * Gives StandInInterstitial the audience network's interface. loadAd, isAdValid and
 * showAdFromRootViewController forward to startLoad, hasAd and showOn. The overridden didLoad,
 * didFail and didClose hooks report to an AudienceNetworkInterstitialDelegate. The kind is fixed
 * to AudienceInterstitial, so outcomes and answer time come from that kind's AdStandIn
 * configuration.
 */
#pragma once
// Stand-in for the audience network's interstitial (see StandInInterstitial).

#include <string>

#include "ads/StandInInterstitial.h"

class AudienceNetworkInterstitial;

// Implemented by the holder of the interstitial; each callback receives the interstitial that
// raised it.
class AudienceNetworkInterstitialDelegate {
public:
    virtual ~AudienceNetworkInterstitialDelegate() = default;
    virtual void interstitialAdDidLoad(AudienceNetworkInterstitial* interstitial) = 0;
    virtual void interstitialAdDidFailWithError(AudienceNetworkInterstitial* interstitial, const AdError& error) = 0;
    virtual void interstitialAdDidClose(AudienceNetworkInterstitial* interstitial) = 0;
};

class AudienceNetworkInterstitial : public StandInInterstitial {
public:
    // Autoreleased.
    static AudienceNetworkInterstitial* create(const std::string& placementId);

    const std::string& getPlacementId() const { return _placementId; }
    void setDelegate(AudienceNetworkInterstitialDelegate* delegate) { _delegate = delegate; }
    AudienceNetworkInterstitialDelegate* getDelegate() const { return _delegate; }

    void loadAd() { startLoad(); }
    bool isAdValid() const { return hasAd(); }
    bool showAdFromRootViewController(PlatformViewController* root) { return showOn(root); }

private:
    // Private, so create is the only way to build one, and each one comes autoreleased.
    explicit AudienceNetworkInterstitial(const std::string& placementId)
        : StandInInterstitial(AdUnitKind::AudienceInterstitial), _placementId(placementId) {}

    void didLoad() override;
    void didFail(const AdError& error) override;
    void didClose() override;

    std::string _placementId;
    AudienceNetworkInterstitialDelegate* _delegate = nullptr;  // not owned
};
