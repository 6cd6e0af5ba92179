/*
 * Draws the banner as a labelled panel and takes each answer from its AdRequests. It turns answers
 * and taps into delegate calls, and retains itself around each of those calls.
 */
#include "ads/AdNetworkBannerView.h"

ViewRect AdNetworkBannerView::portraitSmartBannerFrame(double screenWidth, double screenHeight) {
    // Example: a screen 640 points high is over 400 but not over 720, so the banner is 50 points
    // high.
    const double height = screenHeight <= 400 ? 32 : (screenHeight <= 720 ? 50 : 90);
    return {0, 0, screenWidth, height};
}

AdNetworkBannerView::AdNetworkBannerView(const ViewRect& frame)
    : PlatformView(frame), _requests(AdUnitKind::NetworkBanner, [this](bool filled) { onAnswer(filled); }) {
    setBackgroundColor({0.16f, 0.18f, 0.22f, 1});
    setText("Advertisement", static_cast<float>(frame.height * 0.4), {1, 1, 1, 1});
    setTapHandler([this] { tap(); });
}

void AdNetworkBannerView::onAnswer(bool filled) {
    // A failed refresh keeps the ad on screen.
    if (filled) _adLoaded = true;
    if (_delegate == nullptr) return;
    // The banner is kept alive across the call, because the delegate may release it while it runs.
    retain();
    if (filled) {
        _delegate->adViewDidReceiveAd(this);
    } else {
        _delegate->adViewDidFailToReceiveAd(this, AdError{1, "Request Error: No ad to show."});
    }
    release();
}

void AdNetworkBannerView::tap() {
    // A tap counts only once an ad has filled and while no full-screen view is open.
    if (!_adLoaded || _screenPresented) return;
    // This is set even when there is no delegate, so dismissScreen must still be called before
    // another tap counts.
    _screenPresented = true;
    if (_delegate == nullptr) return;
    retain();
    _delegate->adViewWillPresentScreen(this);
    release();
}

void AdNetworkBannerView::dismissScreen() {
    if (!_screenPresented) return;
    _screenPresented = false;
    if (_delegate == nullptr) return;
    retain();
    _delegate->adViewWillDismissScreen(this);
    release();
}
