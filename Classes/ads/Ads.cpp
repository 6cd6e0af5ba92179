#include "ads/Ads.h"

#include "ads/AdsApple.h"

const std::string AdsWillPresentFullScreenNotification = "AdsWillPresentFullScreenNotification";

Ads* Ads::_ads = nullptr;
int Ads::_counter = 0;

void Ads::showBannerAd(const std::string& unitId) {
    if (_ads != nullptr) return;
    _ads = AdsApple::create(0, unitId);
    _ads->show();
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
    if (_counter % 7 == 0) AdsApple::showOrLoadInterstitial(unitId);
    if (count) ++_counter;
}
