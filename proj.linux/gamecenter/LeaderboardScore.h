#pragma once
// The stand-in for the game service's score object: a value for one leaderboard, reported to
// the LeaderboardStore. The report's completion runs on the main queue with null on success or
// the error: NotAuthenticated while the local player is signed out, InvalidParameter for an
// empty leaderboard id, CommunicationsFailure when the store can't be written or reports are
// set to fail (tests, or VANTREL_GAMECENTER_REPORTS=fail for the game's runs).

#include <cstdint>
#include <functional>
#include <string>

#include "gamecenter/GameCenterError.h"
#include "tovik/base/Ref.h"

class LeaderboardScore : public tovik::Ref {
public:
    using CompletionHandler = std::function<void(const GameCenterError* error)>;

    // Autoreleased.
    static LeaderboardScore* createWithCategory(const std::string& leaderboardId);

    const std::string& getCategory() const { return _category; }
    int64_t getValue() const { return _value; }
    void setValue(int64_t value) { _value = value; }

    // Records the score and calls `completion` (when not empty) on the main queue.
    void reportScoreWithCompletionHandler(CompletionHandler completion);

    static void setReportsFail(bool fail);
    static bool reportsFail();

private:
    explicit LeaderboardScore(std::string category) : _category(std::move(category)) {}

    std::string _category;
    int64_t _value = 0;
};
