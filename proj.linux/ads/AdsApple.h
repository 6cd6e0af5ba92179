#pragma once
// The platform part of the advertising front: the banner object Ads::showBannerAd keeps, which
// owns one MediatedBannerAd while shown, and the interstitial request, which goes to the root
// view controller.

#include <string>

#include "ads/Ads.h"

class MediatedBannerAd;

class AdsApple : public Ads {
public:
    // The audience network's banner placement.
    static const char* const kBannerPlacementId;

    // Sets type and unit directly. Autoreleased.
    static AdsApple* create(int type, const std::string& unitId);
    ~AdsApple() override;

    bool init(int type, const std::string& unitId) override;
    // Creates the mediated banner and starts the audience network's load.
    void show() override;
    // Lets the mediated banner go, which slides both banners out.
    void hide() override;
    // Shows the active banner at once, or slides it out.
    void setVisible(bool visible) override;

    // Asks the root view controller to show or load an interstitial; nothing when there is none.
    static void showOrLoadInterstitial(const std::string& unitId);

    MediatedBannerAd* getMediatedBanner() const { return _mediatedBanner; }

private:
    AdsApple() = default;

    MediatedBannerAd* _mediatedBanner = nullptr;  // owned
};
