#include "ads/AudienceNetworkAdView.h"

AudienceNetworkAdView::AudienceNetworkAdView(const std::string& placementId, double width, double height,
                                             PlatformViewController* rootViewController)
    : PlatformView({0, 0, width, height}),
      _placementId(placementId),
      _rootViewController(rootViewController),
      _requests(AdUnitKind::AudienceBanner, [this](bool filled) { onAnswer(filled); }) {
    setBackgroundColor({0.23f, 0.35f, 0.6f, 1});
    // Text height is 0.4 of the banner's, e.g. 20 for a 50-point banner.
    setText("Sponsored", static_cast<float>(height * 0.4), {1, 1, 1, 1});
    setTapHandler([this] { tap(); });
}

void AudienceNetworkAdView::onAnswer(bool filled) {
    // A failed refresh keeps the ad on screen.
    if (filled) _adLoaded = true;
    if (_delegate == nullptr) return;
    // Retained around the callback so a delegate dropping its own reference cannot destroy the
    // view before the call returns.
    retain();
    if (filled) {
        _delegate->adViewDidLoad(this);
    } else {
        _delegate->adViewDidFailWithError(this, AdError{1001, "No fill"});
    }
    release();
}

void AudienceNetworkAdView::tap() {
    if (!_adLoaded || _delegate == nullptr) return;
    retain();
    _delegate->adViewDidClick(this);
    release();
}
