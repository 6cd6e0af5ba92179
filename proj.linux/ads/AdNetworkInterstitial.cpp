/*
 * Passes StandInInterstitial's load, failure and close hooks on to the delegate, but only when one
 * is set. create returns the new object already autoreleased.
 */
#include "ads/AdNetworkInterstitial.h"

AdNetworkInterstitial* AdNetworkInterstitial::create() {
    auto* interstitial = new AdNetworkInterstitial();
    interstitial->autorelease();
    return interstitial;
}

void AdNetworkInterstitial::didLoad() {
    if (_delegate != nullptr) _delegate->interstitialDidReceiveAd(this);
}

void AdNetworkInterstitial::didFail(const AdError& error) {
    if (_delegate != nullptr) _delegate->interstitialDidFailToReceiveAd(this, error);
}

void AdNetworkInterstitial::didClose() {
    if (_delegate != nullptr) _delegate->interstitialDidDismissScreen(this);
}
