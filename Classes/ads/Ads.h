#pragma once
// Advertising, as shared code sees it: show the bottom banner once, hide it, and ask for a
// full-screen interstitial on a counting rule. The banner is an Ads object made by the platform
// part (AdsApple), which mediates between the ad networks' banners; interstitials are shown by
// the root view controller, which this front only asks. A tapped banner that is about to cover
// the screen dispatches the custom event named by AdsWillPresentFullScreenNotification.
//
// Main thread only. `_ads` holds the one live banner object, retained while set.
//
// The game knows no ad network: the shell installs the platform's AdsPlatform before the launch
// (tests install theirs); without one no banner is made and no interstitial asked for.

#include <string>

#include "tovik/base/Ref.h"

extern const std::string AdsWillPresentFullScreenNotification;

class Ads;

// What the platform gives the front: the banner object's maker (autoreleased, or null when it
// can't make one) and the interstitial request.
struct AdsPlatform {
    Ads* (*createBanner)(int type, const std::string& unitId) = nullptr;
    void (*showOrLoadInterstitial)(const std::string& unitId) = nullptr;
};

class Ads : public tovik::Ref {
public:
    static void installPlatform(const AdsPlatform& platform);

    // Creates and shows the banner with the ad network's banner unit `unitId`, unless a banner
    // exists already (whatever unit a later call passes).
    static void showBannerAd(const std::string& unitId);
    // Takes the banner away; a later showBannerAd builds it anew.
    static void hideBannerAds();
    // Forwards the request to the root view controller when the count of requests so far is a
    // multiple of 7 (0 included), then counts this one when `count` is true. The int and the
    // last flag are not read.
    static void checkAndShowInterstitial(const std::string& unitId, int, bool count, bool);

    // The live banner object, or null.
    static Ads* getBannerAds() { return _ads; }
    // Counted interstitial requests in this process.
    static int getInterstitialCounter() { return _counter; }

    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void setVisible(bool visible) = 0;
    virtual bool init(int type, const std::string& unitId) = 0;

    int getType() const { return _type; }
    const std::string& getUnitId() const { return _unitId; }

protected:
    Ads() = default;

    int _type = 0;  // the banner passes 0; nothing reads it
    std::string _unitId;  // the ad network's banner unit

    static Ads* _ads;
    static int _counter;
};
