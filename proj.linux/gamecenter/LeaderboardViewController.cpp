#include "gamecenter/LeaderboardViewController.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "gamecenter/LeaderboardStore.h"

namespace {

std::optional<bool> s_unavailable;

constexpr std::time_t kDay = 24 * 60 * 60;

}  // namespace

LeaderboardViewController* LeaderboardViewController::create() {
    if (isUnavailable()) return nullptr;
    auto* controller = new LeaderboardViewController();
    controller->autorelease();
    return controller;
}

void LeaderboardViewController::setUnavailable(bool unavailable) { s_unavailable = unavailable; }

bool LeaderboardViewController::isUnavailable() {
    if (!s_unavailable) {
        const char* value = std::getenv("VANTREL_GAMECENTER_LEADERBOARD");
        s_unavailable = value != nullptr && std::strcmp(value, "unavailable") == 0;
    }
    return *s_unavailable;
}

const std::vector<LeaderboardViewController::Row>& LeaderboardViewController::rows() const {
    if (_rowsLoaded) return _rows;
    _rowsLoaded = true;
    _rows.clear();
    std::optional<std::time_t> since;
    if (_timeScope == TimeScopeToday) since = LeaderboardStore::now() - kDay;
    if (_timeScope == TimeScopeWeek) since = LeaderboardStore::now() - 7 * kDay;

    const std::vector<std::string> ids =
        _category.empty() ? LeaderboardStore::leaderboardIds() : std::vector<std::string>{_category};
    for (const std::string& id : ids) {
        for (const LeaderboardStore::Entry& entry : LeaderboardStore::scores(id)) {
            if (since && entry.date <= *since) continue;
            _rows.push_back(Row{id, entry.score, entry.date});
        }
    }
    std::stable_sort(_rows.begin(), _rows.end(), [](const Row& a, const Row& b) {
        return a.score != b.score ? a.score > b.score : a.date > b.date;
    });
    return _rows;
}

void LeaderboardViewController::done() {
    if (_delegate != nullptr) _delegate->gameCenterViewControllerDidFinish(this);
}
