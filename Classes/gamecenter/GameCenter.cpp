#include "gamecenter/GameCenter.h"

#include "gamecenter/GameCenterApple.h"

bool GameCenter::_started = false;
GameCenterImpl* GameCenter::_impl = nullptr;

void GameCenter::start() {
    _started = true;
    GameCenterApple::start();
    // One platform part for the process: a second start re-installs the handler only.
    if (_impl == nullptr) _impl = new GameCenterApple();
}

void GameCenter::submitScore(const std::string& leaderboardId, long long score) {
    // Calls before start have no service to reach.
    if (_impl != nullptr) _impl->submitScore(leaderboardId, score);
}

void GameCenter::showLeaderboard(const std::string& leaderboardId) {
    if (_impl != nullptr) _impl->showLeaderboard(leaderboardId);
}
