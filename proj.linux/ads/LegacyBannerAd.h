#pragma once
// The older banner class of the ad network, which nothing in the game creates any more: it
// places and moves itself, without a mediating owner. It starts out of sight at the bottom of
// the window and remembers whether it should be visible: showing or hiding before an ad has
// loaded only records the wish, and the first ad slides it in when it is wanted. Later ads just
// put it back in place. Opening its full-screen view (a tap) announces
// "AdsWillPresentFullScreenNotification".

#include "ads/AdNetworkBannerView.h"
#include "ads/BannerAd.h"

class LegacyBannerAd : public AdNetworkBannerView, public AdNetworkBannerViewDelegate {
public:
    // A banner of `adFrame`'s size in `windowFrame` (the root view's frame). Autoreleased.
    static LegacyBannerAd* initWithAdSize(const ViewRect& adFrame, const ViewRect& windowFrame);

    // Wanted on screen; slides in over 0.3 s once an ad has loaded.
    void animateShow();
    // Not wanted; slides out over 0.5 s once an ad has loaded.
    void animateHide();
    // Slides out over 0.5 s, then leaves the superview.
    void animateRemove();
    // Puts the banner at the shown position at once.
    void relocate();

    bool isVisible() const { return _isVisible; }
    bool isLoaded() const { return _isLoaded; }
    float getOffset() const { return _offset; }
    ViewPoint shownCenter() const { return BannerAd::centerIn(_windowFrame, getFrame().height, true, _offset); }
    ViewPoint hiddenCenter() const { return BannerAd::centerIn(_windowFrame, getFrame().height, false, _offset); }

    void adViewDidReceiveAd(AdNetworkBannerView* view) override;
    void adViewDidFailToReceiveAd(AdNetworkBannerView*, const AdError&) override {}
    void adViewWillPresentScreen(AdNetworkBannerView* view) override;
    void adViewWillDismissScreen(AdNetworkBannerView*) override {}

private:
    LegacyBannerAd(const ViewRect& adFrame, const ViewRect& windowFrame);

    ViewRect _windowFrame;
    float _offset = 0;  // no mediated ad view here, so always 0
    bool _isVisible = true;
    bool _isLoaded = false;
};
