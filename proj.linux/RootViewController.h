#pragma once
// The root view controller: its view is the GL view, and it is the controller on which the
// services present their sheets (sign-in screen, leaderboard, compose and activity sheets) and
// the delegate that closes the leaderboard. The application controller creates it at launch and
// exposes it as AppController::rootViewController().

#include "ViewController.h"
#include "gamecenter/LeaderboardViewController.h"

class RootViewController : public ViewController, public GameCenterControllerDelegate {
public:
    // Autoreleased.
    static RootViewController* create();

    // The player finished with the leaderboard: dismiss it, animated.
    void gameCenterViewControllerDidFinish(LeaderboardViewController* controller) override;

    std::string describe() const override { return "RootViewController"; }

protected:
    RootViewController() = default;
};
