#include "ads/MediatedBannerAd.h"

#include "ads/AdmobBannerAd.h"
#include "ads/FBBannerAd.h"
#include "tovik/platform/linux/RunLoop.h"
#include "views/PlatformViewController.h"

MediatedBannerAd* MediatedBannerAd::initWithUnitID(const std::string& unitId, const std::string& placementId) {
    return new MediatedBannerAd(unitId, placementId);
}

MediatedBannerAd::MediatedBannerAd(const std::string& unitId, const std::string& placementId) {
    // Without a root view controller the banners get an empty frame and no superview: they
    // still load and report, but nothing is seen.
    PlatformViewController* root = PlatformViewController::getRoot();
    PlatformView* rootView = root != nullptr ? root->getView() : nullptr;
    const ViewRect frame = rootView != nullptr ? rootView->getFrame() : ViewRect{};

    fbBanner = FBBannerAd::initWithPlacementID(placementId, root, frame);
    fbBanner->setBannerAdDelegate(this);
    if (rootView != nullptr) rootView->insertSubview(fbBanner, 0);

    admobBanner = AdmobBannerAd::initWithAdSize(AdNetworkBannerView::portraitSmartBannerFrame(frame.width, frame.height),
                                                frame);
    admobBanner->setBannerAdDelegate(this);
    admobBanner->setAdUnitId(unitId);
    admobBanner->setRootViewController(root);
    if (rootView != nullptr) rootView->insertSubview(admobBanner, 0);
}

MediatedBannerAd::~MediatedBannerAd() {
    // A fallback still pending would load the ad network into a banner that is leaving.
    if (_fallbackTimer != 0) tovik::RunLoop::getMain()->cancelTimer(_fallbackTimer);
    // A leaving banner acts on no more answers of its network: a refresh landing during the
    // slide-out would put it back in place.
    fbBanner->setDelegate(nullptr);
    admobBanner->setDelegate(nullptr);
    for (BannerAd* banner : {static_cast<BannerAd*>(fbBanner), static_cast<BannerAd*>(admobBanner)}) {
        banner->setBannerAdDelegate(nullptr);
        banner->remove(true);
    }
    fbBanner->release();
    admobBanner->release();
}

void MediatedBannerAd::loadAd() { fbBanner->loadAd(); }

void MediatedBannerAd::loadAdmobBanner() { admobBanner->loadRequest(); }

void MediatedBannerAd::show(bool animated) {
    if (activeBanner != nullptr) activeBanner->show(animated);
}

void MediatedBannerAd::hide(bool animated) {
    if (activeBanner != nullptr) activeBanner->hide(animated);
}

void MediatedBannerAd::bannerAdDidLoad(BannerAd* banner, bool isFirstLoad) {
    // Only the first load of a banner while none was shown slides in; refreshes and swaps move
    // at once.
    const bool animated = isFirstLoad && activeBanner == nullptr;
    if (banner == fbBanner) {
        fbBanner->show(animated);
        activeBanner = fbBanner;
        admobBanner->hide(false);
    } else if (banner == admobBanner) {
        if (fbBanner->getState() == kBannerAdStateLoaded) return;
        admobBanner->show(animated);
        activeBanner = admobBanner;
        fbBanner->hide(false);
    }
}

void MediatedBannerAd::bannerAdDidFailWithError(BannerAd* banner, const AdError&) {
    if (banner != fbBanner || admobLoaded) return;
    _fallbackTimer = tovik::RunLoop::getMain()->scheduleTimer(kFallbackSeconds, [this] {
        _fallbackTimer = 0;
        loadAdmobBanner();
    });
    admobLoaded = true;
}
