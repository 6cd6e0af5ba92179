/*
 * Keeps the process's one banner and the interstitial count in statics, and reaches the platform
 * only through the installed AdsPlatform; a null hook makes its call do nothing.
 */
#include "ads/Ads.h"

const std::string AdsWillPresentFullScreenNotification = "AdsWillPresentFullScreenNotification";

namespace {

AdsPlatform s_platform;

}  // namespace

Ads* Ads::_ads = nullptr;
int Ads::_counter = 0;

void Ads::installPlatform(const AdsPlatform& platform) { s_platform = platform; }

void Ads::showBannerAd(const std::string& unitId) {
    if (_ads != nullptr || s_platform.createBanner == nullptr) return;
    Ads* banner = s_platform.createBanner(0, unitId);
    if (banner == nullptr) return;
    _ads = banner;
    _ads->show();
    // Kept past the maker's autorelease until hideBannerAds releases it.
    _ads->retain();
}

void Ads::hideBannerAds() {
    if (_ads == nullptr) return;
    Ads* ads = _ads;
    _ads = nullptr;
    ads->hide();
    ads->release();
}

void Ads::checkAndShowInterstitial(const std::string& unitId, int, bool count, bool) {
    // With a counter of 0 the request is forwarded, with 1 to 6 it isn't, and with 7 it is again:
    // the first counted request and every seventh after it reach the platform.
    if (_counter % 7 == 0 && s_platform.showOrLoadInterstitial != nullptr) s_platform.showOrLoadInterstitial(unitId);
    if (count) ++_counter;
}
