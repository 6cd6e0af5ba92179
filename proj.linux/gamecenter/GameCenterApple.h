#pragma once
// The platform part of Game Center on this platform, over the stand-in game service: the local
// player (LocalPlayer), score reports (LeaderboardScore, kept by LeaderboardStore) and the
// leaderboard screen (LeaderboardViewController), presented on the root view controller.

#include "gamecenter/GameCenterImpl.h"

class GameCenterApple : public GameCenterImpl {
public:
    // Installs the authentication handler on the local player: it logs every answer and
    // presents a sign-in screen when the platform hands one over.
    static void start();

    bool isSignedIn() override;
    void submitScore(const std::string& leaderboardId, long long score) override;
    void showLeaderboards() override;
    void showLeaderboard(const std::string& leaderboardId) override;

private:
    // Creates, sets up and presents the leaderboard screen; an empty id shows every leaderboard.
    void presentLeaderboard(const std::string& leaderboardId, bool withCategory);
};
