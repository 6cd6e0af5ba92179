/*
 * The older, self-placing banner. animateShow and animateHide record whether the banner is wanted
 * and move it only once an ad has loaded. Each received ad either slides the banner in the first
 * time or snaps it back to the shown position.
 */
#include "ads/LegacyBannerAd.h"

#include "ads/Ads.h"
#include "tovik/director/Director.h"
#include "tovik/base/EventDispatcher.h"

LegacyBannerAd* LegacyBannerAd::initWithAdSize(const ViewRect& adFrame, const ViewRect& windowFrame) {
    auto* banner = new LegacyBannerAd(adFrame, windowFrame);
    // Autoreleased: the caller retains it to keep it.
    banner->autorelease();
    return banner;
}

LegacyBannerAd::LegacyBannerAd(const ViewRect& adFrame, const ViewRect& windowFrame)
    : AdNetworkBannerView(adFrame), _windowFrame(windowFrame) {
    setDelegate(this);
    setCenter(hiddenCenter());
}

void LegacyBannerAd::animateShow() {
    _isVisible = true;
    // Before the first ad, only the wish is kept; adViewDidReceiveAd acts on it.
    if (!_isLoaded) return;
    setHidden(false);
    animateCenter(shownCenter(), BannerAd::kShowSeconds);
}

void LegacyBannerAd::animateHide() {
    _isVisible = false;
    if (!_isLoaded) return;
    animateCenter(hiddenCenter(), BannerAd::kHideSeconds);
}

void LegacyBannerAd::animateRemove() {
    animateCenter(hiddenCenter(), BannerAd::kHideSeconds, [this](bool) { removeFromSuperview(); });
}

void LegacyBannerAd::relocate() { setCenter(shownCenter()); }

void LegacyBannerAd::adViewDidReceiveAd(AdNetworkBannerView*) {
    _offset = 0;
    const bool wasLoaded = _isLoaded;
    _isLoaded = true;
    // An unwanted banner records the load without moving, so a later animateShow slides it in.
    if (!_isVisible) return;
    if (!wasLoaded) {
        // Reset to the hidden position so the first slide always starts below the window.
        setCenter(hiddenCenter());
        animateShow();
    } else {
        relocate();
    }
}

void LegacyBannerAd::adViewWillPresentScreen(AdNetworkBannerView*) {
    tovik::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(AdsWillPresentFullScreenNotification);
}
