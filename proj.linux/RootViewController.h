#pragma once
// The root view controller: its view is the GL view, and it is the controller on which the
// services present their sheets (sign-in screen, leaderboard, compose and activity sheets) and
// the delegate that closes the leaderboard. The application controller creates it at launch and
// exposes it as AppController::rootViewController().
//
// It also owns the root view that the services' platform views go in, over the game: banners,
// interstitials, the cross-promotion overlay and the store sheets (installed as
// PlatformViewController's root, which hands interstitial requests and the store sheet's close
// back to this controller). It chooses and keeps the interstitials: the audience network's
// first, the ad network's only when that fails, and the last 3 ad-network interstitials made.
// At launch it creates the cross-promotion overlay and, when the overlay reports an entry, puts
// it over the game and announces it.

#include <string>
#include <vector>

#include "ViewController.h"
#include "ads/AdNetworkInterstitial.h"
#include "ads/AudienceNetworkInterstitial.h"
#include "gamecenter/LeaderboardViewController.h"
#include "promo/Interstitiel.h"
#include "zamber/utils/StoreProductViewController.h"

class PlatformViewController;

class RootViewController : public ViewController,
                           public GameCenterControllerDelegate,
                           public InterstitielDelegate,
                           public StoreProductViewControllerDelegate,
                           public AudienceNetworkInterstitialDelegate,
                           public AdNetworkInterstitialDelegate {
public:
    static constexpr const char* kAudienceInterstitialPlacementId = "vantrel-interstitial-placement";
    static constexpr const char* kNetworkInterstitialUnitId = "vantrel-interstitial-unit";
    static constexpr size_t kMaxCachedAds = 3;

    // Autoreleased.
    static RootViewController* create();

    // The view the services' platform views go in, `width` x `height` points; made on the first
    // call. Install it with PlatformViewController::setRoot.
    PlatformViewController* makeRootView(double width, double height);
    PlatformViewController* getRootView() const { return _rootView; }

    // Portrait only, status bar hidden.
    static bool shouldAutorotateToInterfaceOrientation(int orientation) { return orientation == 1 || orientation == 2; }
    static int supportedInterfaceOrientations() { return 2; }
    static bool prefersStatusBarHidden() { return true; }

    // The player finished with the leaderboard: dismiss it, animated.
    void gameCenterViewControllerDidFinish(LeaderboardViewController* controller) override;
    // The player closed the store sheet on the root view: dismiss it, animated.
    void productViewControllerDidFinish(StoreProductViewController* controller) override;

    std::string describe() const override { return "RootViewController"; }

    // Creates the overlay the size of the screen, which starts fetching its feed; this
    // controller keeps it until it reports.
    void createPromotionOverlay();
    Interstitiel* getPromotionOverlay() const { return _interstitiel; }
    // The overlay chose an entry: it goes over the game (the platform root view), this
    // controller lets it go, and "AdsWillPresentFullScreenNotification" is dispatched.
    void interstitielDidLoad(Interstitiel* interstitiel) override;

    // Shows the audience network's ad when it is valid, else the ad network's when it is ready,
    // each then let go; with neither kept any more, loads the next one.
    void showOrLoadInterstitial(const std::string& unitId);
    // Loads an audience-network interstitial unless one is kept (the unit id is not used).
    void loadInterstitial(const std::string& unitId);
    // Keeps `interstitial` among the last kMaxCachedAds ad-network interstitials.
    void cacheAds(AdNetworkInterstitial* interstitial);
    const std::vector<AdNetworkInterstitial*>& getCachedAds() const { return _cachedAds; }
    AdNetworkInterstitial* getInterstitial() const { return _interstitial; }
    AudienceNetworkInterstitial* getFbInterstitial() const { return _fbInterstitial; }

    // The audience network failed: the ad network's interstitial is loaded in its place.
    void interstitialAdDidFailWithError(AudienceNetworkInterstitial* interstitial, const AdError& error) override;
    void interstitialAdDidLoad(AudienceNetworkInterstitial*) override {}
    void interstitialAdDidClose(AudienceNetworkInterstitial*) override {}
    // The ad network failed: nothing is kept.
    void interstitialDidFailToReceiveAd(AdNetworkInterstitial* interstitial, const AdError& error) override;
    void interstitialDidReceiveAd(AdNetworkInterstitial*) override {}
    void interstitialDidDismissScreen(AdNetworkInterstitial*) override {}

    ~RootViewController() override;

protected:
    RootViewController() = default;
    // What it presents is shown in the root view, over everything else, until dismissed.
    void didPresent(ViewController* controller) override;
    void didDismiss(ViewController* controller) override;

private:
    void setInterstitial(AdNetworkInterstitial* interstitial);
    void setFbInterstitial(AudienceNetworkInterstitial* interstitial);

    Interstitiel* _interstitiel = nullptr;  // owned until it reports
    PlatformViewController* _rootView = nullptr;  // owned
    std::vector<AdNetworkInterstitial*> _cachedAds;  // owned
    AdNetworkInterstitial* _interstitial = nullptr;  // owned
    AudienceNetworkInterstitial* _fbInterstitial = nullptr;  // owned
    PlatformView* _presentedView = nullptr;  // owned: the view of what this controller presents
};
