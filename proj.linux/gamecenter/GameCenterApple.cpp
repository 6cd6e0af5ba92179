#include "gamecenter/GameCenterApple.h"

#include "AppController.h"
#include "RootViewController.h"
#include "gamecenter/LeaderboardScore.h"
#include "gamecenter/LeaderboardViewController.h"
#include "gamecenter/LocalPlayer.h"
#include "tovik/platform/linux/PlatformLog.h"

void GameCenterApple::start() {
    // The lambda captures nothing, so it stays valid long after start returns. LocalPlayer calls
    // it on the main queue for every answer, including later re-authentications. The log tests the
    // error first, then the screen, then the player's state, and reports only the first that
    // applies.
    LocalPlayer::localPlayer()->setAuthenticateHandler([](ViewController* signInScreen, const GameCenterError* error) {
        if (error != nullptr) {
            tovik::platformLog("Game Center: signing in failed: %s", error->describe().c_str());
        } else if (signInScreen != nullptr) {
            tovik::platformLog("Game Center: the player is asked to sign in");
        } else if (LocalPlayer::localPlayer()->isAuthenticated()) {
            tovik::platformLog("Game Center: signed in");
        } else {
            tovik::platformLog("Game Center: not signed in");
        }
        RootViewController* root = AppController::rootViewController();
        // With no root view controller the sign-in screen is logged but never presented.
        if (signInScreen != nullptr && root != nullptr) root->presentViewController(signInScreen, true);
    });
}

bool GameCenterApple::isSignedIn() { return LocalPlayer::localPlayer()->isAuthenticated(); }

void GameCenterApple::submitScore(const std::string& leaderboardId, long long score) {
    if (!isSignedIn()) {
        tovik::platformLog("%s - user not signed in", "submitScore");
        return;
    }
    LeaderboardScore* report = LeaderboardScore::createWithCategory(leaderboardId);
    report->setValue(static_cast<int64_t>(score));
    // leaderboardId and score are captured by value because the completion runs later from the
    // main queue, after submitScore has returned.
    report->reportScoreWithCompletionHandler([leaderboardId, score](const GameCenterError* error) {
        if (error != nullptr) {
            tovik::platformLog("Game Center: reporting the score %lld to \"%s\" failed: %s", score, leaderboardId.c_str(),
                               error->describe().c_str());
        } else {
            tovik::platformLog("Game Center: the score %lld is reported to \"%s\"", score, leaderboardId.c_str());
        }
    });
}

void GameCenterApple::showLeaderboards() {
    if (!isSignedIn()) {
        tovik::platformLog("%s - user not signed in", "showLeaderboards");
        return;
    }
    // With no category set, rows() lists the reports of every leaderboard.
    presentLeaderboard("", false);
}

void GameCenterApple::showLeaderboard(const std::string& leaderboardId) {
    if (!isSignedIn()) {
        tovik::platformLog("%s - user not signed in", "showLeaderboard");
        return;
    }
    presentLeaderboard(leaderboardId, true);
}

void GameCenterApple::presentLeaderboard(const std::string& leaderboardId, bool withCategory) {
    LeaderboardViewController* controller = LeaderboardViewController::create();
    // The platform could not make the screen: nothing to show, nothing to say.
    if (controller == nullptr) return;
    RootViewController* root = AppController::rootViewController();
    controller->setViewState(LeaderboardViewController::ViewStateLeaderboards);
    // Today limits the rows to reports from the last 24 hours.
    controller->setLeaderboardTimeScope(LeaderboardViewController::TimeScopeToday);
    if (withCategory) controller->setLeaderboardCategory(leaderboardId);
    // A null root leaves the screen with no delegate, and it is not presented.
    controller->setGameCenterDelegate(root);
    if (root != nullptr) root->presentViewController(controller, true);
}
