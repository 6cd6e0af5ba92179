/*
 * The platform banner front. show creates one MediatedBannerAd and starts its load, hide releases
 * it (its destructor slides both banner views away), and setVisible forwards to it. Interstitial
 * requests go to the root view controller only when it implements InterstitialPresenter.
 */
#include "ads/AdsApple.h"

#include "ads/InterstitialPresenter.h"
#include "ads/MediatedBannerAd.h"
#include "views/PlatformViewController.h"

const char* const AdsApple::kBannerPlacementId = "vantrel-banner-placement";

AdsApple* AdsApple::create(int type, const std::string& unitId) {
    auto* ads = new AdsApple();
    ads->_type = type;
    ads->_unitId = unitId;
    // The caller must retain the object to keep it past the current autorelease pass.
    ads->autorelease();
    return ads;
}

AdsApple::~AdsApple() {
    // Drops the single reference taken when show created the mediated banner.
    if (_mediatedBanner != nullptr) _mediatedBanner->release();
}

bool AdsApple::init(int type, const std::string& unitId) {
    _type = type;
    _unitId = unitId;
    return true;
}

void AdsApple::show() {
    // A second show would orphan the first mediated banner and its views.
    if (_mediatedBanner != nullptr) return;
    _mediatedBanner = MediatedBannerAd::initWithUnitID(_unitId, kBannerPlacementId);
    _mediatedBanner->loadAd();
}

void AdsApple::hide() {
    if (_mediatedBanner == nullptr) return;
    MediatedBannerAd* banner = _mediatedBanner;
    // Cleared before the release so no field points at a banner the release may destroy, and a
    // later show can create a new one.
    _mediatedBanner = nullptr;
    banner->release();
}

void AdsApple::setVisible(bool visible) {
    if (_mediatedBanner == nullptr) return;
    if (visible) {
        _mediatedBanner->show(false);
    } else {
        // Showing jumps into place at once, while hiding slides out.
        _mediatedBanner->hide(true);
    }
}

void AdsApple::showOrLoadInterstitial(const std::string& unitId) {
    // The cast gives null when there is no root or it lacks the interface, and then the request is
    // dropped.
    if (auto* presenter = dynamic_cast<InterstitialPresenter*>(PlatformViewController::getRoot())) {
        presenter->showOrLoadInterstitial(unitId);
    }
}
