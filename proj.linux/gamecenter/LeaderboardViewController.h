#pragma once
// The stand-in for the game service's leaderboard screen: a panel over the game listing the
// scores kept in the LeaderboardStore. What it was asked to show is kept where tests and the
// panel's drawing read it: the view state, the time scope and the leaderboard id (none: every
// leaderboard). The player closes it with done(), which tells its delegate, who dismisses it.
// Creation fails while the stand-in is set unavailable (tests, or
// VANTREL_GAMECENTER_LEADERBOARD=unavailable for the game's runs).

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "ViewController.h"
#include "views/PlatformView.h"

class LeaderboardViewController;

// Told when the player has finished with the leaderboard screen.
class GameCenterControllerDelegate {
public:
    virtual void gameCenterViewControllerDidFinish(LeaderboardViewController* controller) = 0;

protected:
    ~GameCenterControllerDelegate() = default;
};

class LeaderboardViewController : public ViewController {
public:
    enum ViewState { ViewStateDefault = -1, ViewStateLeaderboards = 0, ViewStateAchievements = 1 };
    enum TimeScope { TimeScopeToday = 0, TimeScopeWeek = 1, TimeScopeAllTime = 2 };

    struct Row {
        std::string leaderboardId;
        int64_t score = 0;
        std::time_t date = 0;
    };

    // Autoreleased; null while the screen is unavailable.
    static LeaderboardViewController* create();

    int getViewState() const { return _viewState; }
    void setViewState(int state) { _viewState = state; }
    int getLeaderboardTimeScope() const { return _timeScope; }
    void setLeaderboardTimeScope(int scope) {
        _timeScope = scope;
        _rowsLoaded = false;
    }
    const std::string& getLeaderboardCategory() const { return _category; }
    void setLeaderboardCategory(const std::string& leaderboardId) {
        _category = leaderboardId;
        _rowsLoaded = false;
    }
    GameCenterControllerDelegate* getGameCenterDelegate() const { return _delegate; }
    // Not retained: the delegate outlives what it presents.
    void setGameCenterDelegate(GameCenterControllerDelegate* delegate) { _delegate = delegate; }

    // The scores the panel shows: those of the chosen leaderboard (or of all) reported within
    // the time scope (today: the last 24 hours; week: the last 7 days), best first, newer first
    // among equals. Read from the store when first asked for after the screen appeared or its
    // leaderboard or time scope changed, and kept, so drawing the panel each frame reads nothing.
    const std::vector<Row>& rows() const;

    // The player's "Done".
    void done();

    static void setUnavailable(bool unavailable);
    static bool isUnavailable();

    std::string describe() const override { return "LeaderboardViewController"; }

    // The panel: a title bar with Done, then the best rows, one a line. Only the rows that fit
    // on the screen are shown.
    static constexpr double kBarHeight = 52;
    static constexpr double kRowHeight = 34;
    static constexpr ViewRect kDoneButtonFrame{0, 8, 80, 36};  // x from the right edge
    PlatformView* makeView(double width, double height) override;

protected:
    void viewDidAppear() override { _rowsLoaded = false; }

private:
    LeaderboardViewController() = default;

    int _viewState = ViewStateDefault;
    int _timeScope = TimeScopeAllTime;
    std::string _category;
    GameCenterControllerDelegate* _delegate = nullptr;
    mutable std::vector<Row> _rows;
    mutable bool _rowsLoaded = false;
};
