/*
 * Score reports check three conditions in order and hand the first failure's error, or null, to a
 * completion posted on the main queue. Whether reports fail is read from the environment once,
 * unless a test set it first.
 */
#include "gamecenter/LeaderboardScore.h"

#include <cstdlib>
#include <cstring>
#include <optional>

#include "gamecenter/LeaderboardStore.h"
#include "gamecenter/LocalPlayer.h"
#include "tovik/platform/linux/RunLoop.h"

namespace {

// Empty until setReportsFail or the first reportsFail call; once set, the environment is not read
// again.
std::optional<bool> s_reportsFail;

}  // namespace

LeaderboardScore* LeaderboardScore::createWithCategory(const std::string& leaderboardId) {
    auto* score = new LeaderboardScore(leaderboardId);
    score->autorelease();
    return score;
}

void LeaderboardScore::setReportsFail(bool fail) { s_reportsFail = fail; }

bool LeaderboardScore::reportsFail() {
    if (!s_reportsFail) {
        const char* value = std::getenv("VANTREL_GAMECENTER_REPORTS");
        // Only the exact value "fail" makes reports fail; unset or any other value lets them
        // through.
        s_reportsFail = value != nullptr && std::strcmp(value, "fail") == 0;
    }
    return *s_reportsFail;
}

void LeaderboardScore::reportScoreWithCompletionHandler(CompletionHandler completion) {
    std::optional<GameCenterError> error;
    if (!LocalPlayer::localPlayer()->isAuthenticated()) {
        error = GameCenterError{GameCenterError::NotAuthenticated,
                                "The requested operation could not be completed because local player has not been "
                                "authenticated."};
    } else if (_category.empty()) {
        error = GameCenterError{GameCenterError::InvalidParameter, "The requested leaderboard id is empty."};
    } else if (reportsFail() || !LeaderboardStore::addScore(_category, _value)) {
        error = GameCenterError{GameCenterError::CommunicationsFailure,
                                "The requested operation could not be completed due to an error communicating with "
                                "the server."};
    }
    // The checks and the store write come first, so a report with an empty completion still
    // records its score.
    if (!completion) return;
    tovik::RunLoop::getMain()->post([completion = std::move(completion), error] {
        // The pointer refers to the lambda's own copy of the error, so it is valid only during the
        // call.
        completion(error ? &*error : nullptr);
    });
}
