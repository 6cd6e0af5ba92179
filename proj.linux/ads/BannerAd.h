#pragma once
// What the mediated banner needs of each network's banner view (BannerAd), and how the views
// report to it (BannerAdDelegate). Each banner lives in the root view's bottom edge: shown, its
// bottom edge sits on the bottom of the screen; hidden, its top edge does, just out of sight.

#include "ads/AdStandIn.h"
#include "views/PlatformView.h"

class BannerAdDelegate;

// A banner view's state: nothing loaded yet, an ad loaded, or the last load failed after an ad
// had been loaded.
enum BannerAdState : uint64_t { kBannerAdStateNone = 0, kBannerAdStateLoaded = 1, kBannerAdStateFailed = 2 };

class BannerAd {
public:
    virtual ~BannerAd() = default;
    virtual void show(bool animated) = 0;
    virtual void hide(bool animated) = 0;
    // Out of sight and out of the superview.
    virtual void remove(bool animated) = 0;
    virtual BannerAdDelegate* getBannerAdDelegate() const = 0;
    virtual void setBannerAdDelegate(BannerAdDelegate* delegate) = 0;

    // The centre of a banner `bannerHeight` high in `windowFrame`, shown or hidden, moved down by
    // `offset`.
    static ViewPoint centerIn(const ViewRect& windowFrame, double bannerHeight, bool shown, double offset = 0) {
        const double y = shown ? windowFrame.height - bannerHeight / 2 : windowFrame.height + bannerHeight / 2;
        return {windowFrame.width / 2, y + offset};
    }

    // Slide-in and slide-out times, in seconds.
    static constexpr double kShowSeconds = 0.3;
    static constexpr double kHideSeconds = 0.5;
};

class BannerAdDelegate {
public:
    virtual ~BannerAdDelegate() = default;
    virtual void bannerAdDidLoad(BannerAd* banner, bool isFirstLoad) = 0;
    virtual void bannerAdDidFailWithError(BannerAd* banner, const AdError& error) = 0;
};
