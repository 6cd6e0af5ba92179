/*
 * Runs the audience network's banner for the mediated banner. It is as wide as the window, its
 * height depends on the device, and it starts hidden just below the window. It is its own
 * AudienceNetworkAdView delegate: it tracks load state, forwards loads and failures to the
 * BannerAdDelegate, and broadcasts clicks. Unlike the ad network's banner, show always unhides it,
 * and every load leaves it at the shown position.
 */
#include "ads/FBBannerAd.h"

#include "ads/Ads.h"
#include "tovik/director/Director.h"
#include "tovik/base/EventDispatcher.h"
#include "tovik/platform/linux/DeviceProfile.h"
#include "views/PlatformViewController.h"

FBBannerAd* FBBannerAd::initWithPlacementID(const std::string& placementId, PlatformViewController* rootViewController,
                                            const ViewRect& windowFrame) {
    const bool tablet = tovik::DeviceProfile::current().idiom == tovik::DeviceProfile::Idiom::Tablet;
    // E.g. a tablet gets 90 points and a phone 50, before any ad loads.
    return new FBBannerAd(placementId, rootViewController, windowFrame,
                          tablet ? kBannerHeight90 : kBannerHeight50);
}

FBBannerAd::FBBannerAd(const std::string& placementId, PlatformViewController* rootViewController,
                       const ViewRect& windowFrame, double height)
    : AudienceNetworkAdView(placementId, windowFrame.width, height, rootViewController), _windowFrame(windowFrame) {
    setDelegate(this);
    // The hidden centre sits half a banner below the window: in a 480-high window a 50-point
    // banner's centre is at y 505, so its top edge touches the bottom of the screen.
    setCenter(centerIn(_windowFrame, getFrame().height, false));
}

void FBBannerAd::show(bool animated) {
    setHidden(false);
    const ViewPoint shown = centerIn(_windowFrame, getFrame().height, true);
    if (animated) {
        animateCenter(shown, kShowSeconds);
    } else {
        setCenter(shown);
    }
}

void FBBannerAd::hide(bool animated) {
    const ViewPoint hidden = centerIn(_windowFrame, getFrame().height, false);
    if (animated) {
        animateCenter(hidden, kHideSeconds);
    } else {
        setCenter(hidden);
    }
}

void FBBannerAd::remove(bool animated) {
    if (animated) {
        animateCenter(centerIn(_windowFrame, getFrame().height, false), kHideSeconds,
                      [this](bool) { removeFromSuperview(); });
    } else {
        removeFromSuperview();
    }
}

void FBBannerAd::relocate() { setCenter(centerIn(_windowFrame, getFrame().height, true)); }

void FBBannerAd::adViewDidLoad(AudienceNetworkAdView*) {
    const bool isFirstLoad = _state == kBannerAdStateNone;
    _state = kBannerAdStateLoaded;
    if (_bannerAdDelegate != nullptr) _bannerAdDelegate->bannerAdDidLoad(this, isFirstLoad);
    // Applied after the delegate has reacted, and even with no delegate, so every load ends with
    // the banner at the shown position.
    relocate();
}

void FBBannerAd::adViewDidFailWithError(AudienceNetworkAdView*, const AdError& error) {
    // A failure before any ad keeps the state at None, so the next load still counts as the first.
    if (_state == kBannerAdStateLoaded) _state = kBannerAdStateFailed;
    if (_bannerAdDelegate != nullptr) _bannerAdDelegate->bannerAdDidFailWithError(this, error);
}

void FBBannerAd::adViewDidClick(AudienceNetworkAdView*) {
    tovik::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(AdsWillPresentFullScreenNotification);
}

// Null when there is no root view controller.
PlatformViewController* FBBannerAd::viewControllerForPresentingModalView() {
    return PlatformViewController::getRoot();
}
