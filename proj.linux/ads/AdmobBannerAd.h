#pragma once
// The ad network's banner, as the mediated banner drives it: starts out of sight at the bottom
// of the screen, reports loads and failures to its BannerAdDelegate, and turns the opening of
// its full-screen view (a tap) into "AdsWillPresentFullScreenNotification".

#include "ads/AdNetworkBannerView.h"
#include "ads/BannerAd.h"

class AdmobBannerAd : public AdNetworkBannerView, public AdNetworkBannerViewDelegate, public BannerAd {
public:
    // A banner of `adFrame`'s size in `windowFrame` (the root view's frame). Owned by the caller.
    static AdmobBannerAd* initWithAdSize(const ViewRect& adFrame, const ViewRect& windowFrame);

    void show(bool animated) override;
    void hide(bool animated) override;
    void remove(bool animated) override;
    void animateShow();
    void animateHide();
    void animateRemove();
    // Puts the banner at the shown position at once.
    void relocate();
    BannerAdDelegate* getBannerAdDelegate() const override { return _bannerAdDelegate; }
    void setBannerAdDelegate(BannerAdDelegate* delegate) override { _bannerAdDelegate = delegate; }
    BannerAdState getState() const { return state; }
    const ViewRect& getWindowFrame() const { return windowFrame; }
    float getOffset() const { return _offset; }
    bool isVisible() const { return _isVisible; }
    bool isLoaded() const { return _isLoaded; }
    void setWindowFrame(const ViewRect& frame) { windowFrame = frame; }

    void adViewDidReceiveAd(AdNetworkBannerView* view) override;
    void adViewDidFailToReceiveAd(AdNetworkBannerView* view, const AdError& error) override;
    void adViewWillPresentScreen(AdNetworkBannerView* view) override;
    void adViewWillDismissScreen(AdNetworkBannerView* view) override;

private:
    AdmobBannerAd(const ViewRect& adFrame, const ViewRect& windowFrame);

    ViewPoint shownCenter() const { return centerIn(windowFrame, getFrame().height, true, _offset); }
    ViewPoint hiddenCenter() const { return centerIn(windowFrame, getFrame().height, false, _offset); }

    float _offset = 0;  // added to every position; always 0 for this banner
    bool _isVisible = true;
    bool _isLoaded = false;
    BannerAdState state = kBannerAdStateNone;
    BannerAdDelegate* _bannerAdDelegate = nullptr;  // not owned
    ViewRect windowFrame;
};
