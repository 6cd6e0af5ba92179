#pragma once
// The one banner the game shows, mediated between two networks: the audience network is always
// preferred; the ad network is asked once, 10 s after the audience network first fails, and its
// loads are ignored while the audience network holds an ad. Both banner views are created out of
// sight in the root view; whichever reports a load slides in (the first time) or moves at once,
// and pushes the other out of sight.
//
// Owns both banner views (one reference each; the root view holds another). Tearing it down
// slides both out and out of the root view, and cancels a fallback timer still pending.

#include <string>

#include "ads/BannerAd.h"
#include "tovik/base/Ref.h"

class AdmobBannerAd;
class FBBannerAd;

class MediatedBannerAd : public tovik::Ref, public BannerAdDelegate {
public:
    // Seconds between the audience network's first failure and the ad network's request.
    static constexpr double kFallbackSeconds = 10.0;

    // Both banners for the root view controller's view: the ad network's with `unitId`, the
    // audience network's with `placementId`. Nothing loads yet. Owned by the caller.
    static MediatedBannerAd* initWithUnitID(const std::string& unitId, const std::string& placementId);
    ~MediatedBannerAd() override;

    // Asks the audience network for an ad.
    void loadAd();
    // Asks the ad network for an ad, with an empty request (the fallback timer's action).
    void loadAdmobBanner();
    // Forwarded to the active banner; nothing before one has loaded.
    void show(bool animated);
    void hide(bool animated);

    void bannerAdDidLoad(BannerAd* banner, bool isFirstLoad) override;
    void bannerAdDidFailWithError(BannerAd* banner, const AdError& error) override;

    FBBannerAd* getFbBanner() const { return fbBanner; }
    AdmobBannerAd* getAdmobBanner() const { return admobBanner; }
    BannerAd* getActiveBanner() const { return activeBanner; }
    // True once the fallback timer has been scheduled.
    bool isAdmobLoaded() const { return admobLoaded; }

private:
    MediatedBannerAd(const std::string& unitId, const std::string& placementId);

    FBBannerAd* fbBanner = nullptr;  // owned
    AdmobBannerAd* admobBanner = nullptr;  // owned
    BannerAd* activeBanner = nullptr;  // the banner that last loaded and was shown; not owned
    bool admobLoaded = false;
    uint64_t _fallbackTimer = 0;  // the pending fallback timer, or 0
};
