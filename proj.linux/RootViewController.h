#pragma once
// The root view controller: its view is the GL view, and it is the controller on which the
// services present their sheets (sign-in screen, leaderboard, compose and activity sheets) and
// the delegate that closes the leaderboard. The application controller creates it at launch and
// exposes it as AppController::rootViewController(). At launch it creates the cross-promotion
// overlay and, when the overlay reports an entry, puts it over the game and announces it.

#include "ViewController.h"
#include "gamecenter/LeaderboardViewController.h"
#include "promo/Interstitiel.h"

class RootViewController : public ViewController, public GameCenterControllerDelegate, public InterstitielDelegate {
public:
    // Autoreleased.
    static RootViewController* create();

    // The player finished with the leaderboard: dismiss it, animated.
    void gameCenterViewControllerDidFinish(LeaderboardViewController* controller) override;

    std::string describe() const override { return "RootViewController"; }

    // Creates the overlay the size of the screen, which starts fetching its feed; this
    // controller keeps it until it reports.
    void createPromotionOverlay();
    Interstitiel* getPromotionOverlay() const { return _interstitiel; }
    // The overlay chose an entry: it goes over the game (the platform root view), this
    // controller lets it go, and "AdsWillPresentFullScreenNotification" is dispatched.
    void interstitielDidLoad(Interstitiel* interstitiel) override;

    ~RootViewController() override;

protected:
    RootViewController() = default;

private:
    Interstitiel* _interstitiel = nullptr;  // owned until it reports
};
