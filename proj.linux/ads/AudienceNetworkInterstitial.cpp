/*
 * Passes StandInInterstitial's load, failure and close events on to the audience network delegate;
 * each is dropped when no delegate is set.
 */
#include "ads/AudienceNetworkInterstitial.h"

AudienceNetworkInterstitial* AudienceNetworkInterstitial::create(const std::string& placementId) {
    auto* interstitial = new AudienceNetworkInterstitial(placementId);
    // Autoreleased: the caller retains it to keep it.
    interstitial->autorelease();
    return interstitial;
}

void AudienceNetworkInterstitial::didLoad() {
    if (_delegate != nullptr) _delegate->interstitialAdDidLoad(this);
}

void AudienceNetworkInterstitial::didFail(const AdError& error) {
    if (_delegate != nullptr) _delegate->interstitialAdDidFailWithError(this, error);
}

void AudienceNetworkInterstitial::didClose() {
    if (_delegate != nullptr) _delegate->interstitialAdDidClose(this);
}
