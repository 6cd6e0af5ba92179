/*
 * Runs the ad network's banner for the mediated banner. Creation places it at the hidden position.
 * show, hide and remove either jump or slide between the positions BannerAd::centerIn gives, with
 * no offset since it stays 0. The network's delegate callbacks update the load state and then pass
 * each load or failure to the BannerAdDelegate. Opening the full-screen view is broadcast as
 * AdsWillPresentFullScreenNotification through the director's event dispatcher.
 */
#include "ads/AdmobBannerAd.h"

#include "ads/Ads.h"
#include "tovik/director/Director.h"
#include "tovik/base/EventDispatcher.h"

AdmobBannerAd* AdmobBannerAd::initWithAdSize(const ViewRect& adFrame, const ViewRect& windowFrame) {
    return new AdmobBannerAd(adFrame, windowFrame);
}

AdmobBannerAd::AdmobBannerAd(const ViewRect& adFrame, const ViewRect& windowFrame)
    : AdNetworkBannerView(adFrame), windowFrame(windowFrame) {
    // The banner is its own network delegate, so answers to its requests arrive through the
    // callbacks below.
    setDelegate(this);
    setCenter(hiddenCenter());
}

void AdmobBannerAd::show(bool animated) {
    if (animated) {
        animateShow();
    } else {
        setCenter(shownCenter());
    }
}

void AdmobBannerAd::hide(bool animated) {
    if (animated) {
        animateHide();
    } else {
        setCenter(hiddenCenter());
    }
}

void AdmobBannerAd::remove(bool animated) {
    if (animated) {
        animateRemove();
    } else {
        removeFromSuperview();
    }
}

void AdmobBannerAd::animateShow() {
    setHidden(false);
    animateCenter(shownCenter(), kShowSeconds);
}

void AdmobBannerAd::animateHide() { animateCenter(hiddenCenter(), kHideSeconds); }

void AdmobBannerAd::animateRemove() {
    // The view leaves its superview only when the slide-out ends; the completion's flag is
    // ignored.
    animateCenter(hiddenCenter(), kHideSeconds, [this](bool) { removeFromSuperview(); });
}

void AdmobBannerAd::relocate() { setCenter(shownCenter()); }

void AdmobBannerAd::adViewDidReceiveAd(AdNetworkBannerView*) {
    _offset = 0;
    _isLoaded = true;
    // State returns to None never, so a load after a failure reports isFirstLoad false and the
    // mediated banner will not slide it in.
    const bool isFirstLoad = state == kBannerAdStateNone;
    state = kBannerAdStateLoaded;
    if (_bannerAdDelegate != nullptr) _bannerAdDelegate->bannerAdDidLoad(this, isFirstLoad);
}

void AdmobBannerAd::adViewDidFailToReceiveAd(AdNetworkBannerView*, const AdError& error) {
    // A failure before any ad leaves the state at None, so the next successful load still counts
    // as the first.
    if (state == kBannerAdStateLoaded) state = kBannerAdStateFailed;
    if (_bannerAdDelegate != nullptr) _bannerAdDelegate->bannerAdDidFailWithError(this, error);
}

void AdmobBannerAd::adViewWillPresentScreen(AdNetworkBannerView*) {
    tovik::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(AdsWillPresentFullScreenNotification);
}

// Closing the full-screen view needs nothing: the round stays paused until the player goes on.
void AdmobBannerAd::adViewWillDismissScreen(AdNetworkBannerView*) {}
