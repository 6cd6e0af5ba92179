#pragma once
// Game Center: the leaderboard service. Shared code calls the static front GameCenter, which
// holds one platform part behind this interface (GameCenterApple, made by GameCenter::start and
// kept for the life of the process). The game knows no platform: the shell installs the
// platform's GameCenterPlatform before the launch, and the front starts and makes its part
// through it. The platform part signs the local player in, reports
// scores and shows the leaderboard screen; every call asks the platform whether the player is
// signed in, nothing is cached. Main thread only.

#include <string>

class GameCenterImpl {
public:
    virtual bool isSignedIn() = 0;
    virtual void submitScore(const std::string& leaderboardId, long long score) = 0;
    virtual void showLeaderboards() = 0;
    virtual void showLeaderboard(const std::string& leaderboardId) = 0;

protected:
    // The part lives as long as the process and is never deleted through this interface.
    ~GameCenterImpl() = default;
};

// What the platform gives the front: `start` installs the platform's sign-in handling, `create`
// makes the part the front keeps. Either may be null (a test's or a platform without it).
struct GameCenterPlatform {
    void (*start)() = nullptr;
    GameCenterImpl* (*create)() = nullptr;
};
