#include "gamecenter/GameCenter.h"

namespace {

GameCenterPlatform s_platform;

}  // namespace

bool GameCenter::_started = false;
GameCenterImpl* GameCenter::_impl = nullptr;

void GameCenter::installPlatform(const GameCenterPlatform& platform) { s_platform = platform; }

void GameCenter::start() {
    _started = true;
    if (s_platform.start != nullptr) s_platform.start();
    // One platform part for the process: a second start re-installs the handler only.
    if (_impl == nullptr && s_platform.create != nullptr) _impl = s_platform.create();
}

void GameCenter::submitScore(const std::string& leaderboardId, long long score) {
    // Calls before start have no service to reach.
    if (_impl != nullptr) _impl->submitScore(leaderboardId, score);
}

void GameCenter::showLeaderboard(const std::string& leaderboardId) {
    if (_impl != nullptr) _impl->showLeaderboard(leaderboardId);
}
