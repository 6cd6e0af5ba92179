#pragma once
// The game's front to the leaderboard service (see GameCenterImpl.h): start it once at launch,
// before any scene exists; then report scores and open the leaderboard screen.

#include <string>

#include "gamecenter/GameCenterImpl.h"

class GameCenter {
public:
    // The platform's part, installed by the shell before the launch (tests install theirs). A
    // front without one starts nothing and drops every call.
    static void installPlatform(const GameCenterPlatform& platform);
    // Installs the sign-in handler and creates the platform part.
    static void start();
    // Reports the score; dropped (with a log line) while the player is signed out.
    static void submitScore(const std::string& leaderboardId, long long score);
    // Opens the leaderboard screen on today's scores; nothing while signed out.
    static void showLeaderboard(const std::string& leaderboardId);

private:
    static bool _started;
    static GameCenterImpl* _impl;
};
