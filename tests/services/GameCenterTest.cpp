/*
 * Tests the game-center layer against a simulated platform. The simulation includes a LocalPlayer
 * whose sign-in outcome is set per test, score reports that can be made to fail, a leaderboard
 * screen that can be made unavailable, and a LeaderboardStore property list whose clock reads the
 * fixture's `_now`. Sign-in answers and score reports arrive on the main queue, so tests run
 * `runMainQueue` before checking logged lines, the store or the player. Screens are presented on
 * `_root`, and tests look them up there and drive them by hand. SetUp signs the player out and
 * clears the failure switches; TearDown puts the clock and the outcome back.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "ServicesFixture.h"
#include "gamecenter/GameCenter.h"
#include "gamecenter/GameCenterApple.h"
#include "gamecenter/LeaderboardScore.h"
#include "gamecenter/LeaderboardStore.h"
#include "gamecenter/LeaderboardViewController.h"
#include "gamecenter/LocalPlayer.h"
#include "gamecenter/SignInViewController.h"
#include "tovik/platform/linux/PropertyList.h"

namespace services_test {
namespace {

// Fixed "now" for the store; a report made at this time is saved with the date
// 2027-01-15T08:00:00Z, as the store test expects.
constexpr std::time_t kNow = 1'800'000'000;
// 3600 seconds; the leaderboard test places reports 30, 2 and 1 hours before `kNow` to split them
// between today and earlier.
constexpr std::time_t kHour = 60 * 60;
// The leaderboard id that appears quoted in the reported and failed log lines.
const char* const kBoard = "Vantrel.Scores";

using Scores = std::vector<int64_t>;

// Keeps only the scores, in the order the store returns them, dropping the dates.
Scores storedScores(const std::string& leaderboardId) {
    Scores scores;
    for (const LeaderboardStore::Entry& entry : LeaderboardStore::scores(leaderboardId)) scores.push_back(entry.score);
    return scores;
}

class GameCenterTest : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        // The lambda reads `_now` on every call, so a test moves time just by assigning `_now`.
        LeaderboardStore::setClock([this] { return _now; });
        LeaderboardScore::setReportsFail(false);
        LeaderboardViewController::setUnavailable(false);
        // Each test starts with the player unauthenticated.
        LocalPlayer::localPlayer()->signOut();
    }
    void TearDown() override {
        ServicesFixture::TearDown();
        // After the fixture's own teardown, the store's clock is cleared and the outcome is set
        // back to SignedIn.
        LeaderboardStore::setClock(nullptr);
        LocalPlayer::localPlayer()->setOutcome(LocalPlayer::Outcome::SignedIn);
    }

    // Starts the service with the platform answering `outcome`, and lets the answer arrive.
    void startWith(LocalPlayer::Outcome outcome) {
        LocalPlayer::localPlayer()->setOutcome(outcome);
        // Installs the service's authentication handler; the answer stays queued until the next
        // line runs the queue.
        GameCenter::start();
        runMainQueue();
    }

    std::time_t _now = kNow;
};

const std::string kSignedIn = "Game Center: signed in";
const std::string kAskedToSignIn = "Game Center: the player is asked to sign in";
// The platform's description of a failed sign-in or report (Code=3); several expected lines end
// with it.
const std::string kCommunicationsFailure =
    "Error Domain=GKErrorDomain Code=3 \"The requested operation could not be completed due to an error communicating "
    "with the server.\"";

// Each answer says in words what became of the sign-in; only a failure shows an error.
TEST_F(GameCenterTest, AuthenticationHandlerLogsEveryAnswer) {
    // Logging is captured before starting, so the first sign-in's line is counted too.
    captureLog();
    startWith(LocalPlayer::Outcome::SignedIn);
    LocalPlayer::localPlayer()->setOutcome(LocalPlayer::Outcome::Failed);
    LocalPlayer::localPlayer()->authenticate();
    // The streamed message is printed only on failure; the point is that the Failed answer has not
    // yet been applied.
    EXPECT_TRUE(LocalPlayer::localPlayer()->isAuthenticated()) << "the answer comes on the main queue, not at once";
    runMainQueue();

    EXPECT_EQ(logLines(),
              (std::vector<std::string>{kSignedIn, "Game Center: signing in failed: " + kCommunicationsFailure}));
    EXPECT_FALSE(LocalPlayer::localPlayer()->isAuthenticated());
    // A plain failure logs a line but presents no screen.
    EXPECT_EQ(_root->getPresentedViewController(), nullptr);
}

// The launch installs the application controller's handler and then the service's: the player
// signs in once, and the handler in force says so once.
TEST_F(GameCenterTest, HandlersInstalledBeforeTheAnswerHearOneSignIn) {
    captureLog();
    LocalPlayer::localPlayer()->setOutcome(LocalPlayer::Outcome::SignedIn);
    GameCenterApple::start();
    GameCenter::start();
    runMainQueue();
    EXPECT_EQ(logLines(), std::vector<std::string>{kSignedIn});
    EXPECT_TRUE(LocalPlayer::localPlayer()->isAuthenticated());
}

// The SignInScreen outcome presents an animated sign-in screen and leaves the player signed out
// until that screen answers.
TEST_F(GameCenterTest, SignInScreenIsPresentedAndItsAnswerReachesTheHandler) {
    captureLog();
    startWith(LocalPlayer::Outcome::SignInScreen);
    auto* screen = dynamic_cast<SignInViewController*>(_root->getPresentedViewController());
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->wasAnimated());
    EXPECT_FALSE(GameCenterApple().isSignedIn());

    // Signing in dismisses the screen at once, but the signed-in answer waits for the queue.
    screen->signIn();
    EXPECT_EQ(_root->getPresentedViewController(), nullptr);
    runMainQueue();
    EXPECT_TRUE(GameCenterApple().isSignedIn());

    EXPECT_EQ(logLines(), (std::vector<std::string>{kAskedToSignIn, kSignedIn}));
}

TEST_F(GameCenterTest, SecondSignInScreenIsPresentedAgain) {
    captureLog();
    startWith(LocalPlayer::Outcome::SignInScreen);
    auto* first = dynamic_cast<SignInViewController*>(_root->getPresentedViewController());
    ASSERT_NE(first, nullptr);
    // Cancelling reports a failure with Code=2, as the expected log shows.
    first->cancel();
    runMainQueue();
    EXPECT_EQ(_root->getPresentedViewController(), nullptr);

    // The platform asks again, e.g. when the game comes back to the foreground.
    LocalPlayer::localPlayer()->authenticate();
    runMainQueue();
    auto* second = dynamic_cast<SignInViewController*>(_root->getPresentedViewController());
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(LocalPlayer::localPlayer()->isAuthenticated());

    EXPECT_EQ(logLines(), (std::vector<std::string>{
                              kAskedToSignIn,
                              "Game Center: signing in failed: Error Domain=GKErrorDomain Code=2 \"The requested "
                              "operation has been cancelled.\"",
                              kAskedToSignIn}));
    // Cancelled so the test ends with no screen presented.
    second->cancel();
}

TEST_F(GameCenterTest, SignedOutScoreIsDroppedWithOneLine) {
    // Started before capturing, so that only the submit line is recorded.
    startWith(LocalPlayer::Outcome::Failed);
    captureLog();
    GameCenter::submitScore(kBoard, 17);
    runMainQueue();
    EXPECT_EQ(logLines(), std::vector<std::string>{"submitScore - user not signed in"});
    // A dropped score never creates the store file.
    EXPECT_FALSE(std::filesystem::exists(LeaderboardStore::path()));
}

TEST_F(GameCenterTest, EveryRoundsScoreIsReportedZeroIncluded) {
    startWith(LocalPlayer::Outcome::SignedIn);
    captureLog();
    GameCenter::submitScore(kBoard, 0);
    GameCenter::submitScore(kBoard, 12);
    // A score beyond the 32-bit range is reported and stored unchanged, after 0 and 12, in
    // submission order.
    GameCenter::submitScore(kBoard, 5'000'000'000LL);
    runMainQueue();
    EXPECT_EQ(logLines(), (std::vector<std::string>{"Game Center: the score 0 is reported to \"Vantrel.Scores\"",
                                                    "Game Center: the score 12 is reported to \"Vantrel.Scores\"",
                                                    "Game Center: the score 5000000000 is reported to \"Vantrel.Scores\""}));
    EXPECT_EQ(storedScores(kBoard), (Scores{0, 12, 5'000'000'000LL}));
}

TEST_F(GameCenterTest, FailedReportsLogTheirErrorAndKeepNothing) {
    startWith(LocalPlayer::Outcome::SignedIn);
    const std::string communications =
        "Game Center: reporting the score 9 to \"Vantrel.Scores\" failed: " + kCommunicationsFailure;
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string leaderboardId;
        std::string line;
        bool saveFails;
    };
    // Three ways a report fails: the service refuses it, the store's path is a directory, or the
    // leaderboard id is empty. None of them leaves a stored leaderboard.
    const Case cases[] = {
        {"service failing", [] { LeaderboardScore::setReportsFail(true); }, kBoard, communications, false},
        {"store unwritable", [] { std::filesystem::create_directories(LeaderboardStore::path()); }, kBoard,
         communications, true},
        {"empty leaderboard id", [] {}, "",
         "Game Center: reporting the score 9 to \"\" failed: Error Domain=GKErrorDomain Code=17 \"The requested "
         "leaderboard id is empty.\"",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        captureLog();
        GameCenter::submitScore(c.leaderboardId, 9);
        runMainQueue();
        std::vector<std::string> lines = logLines();
        // A store that can't be written says so too, before the report's own line: what is in
        // its place, and that the report isn't saved over it.
        if (c.saveFails) {
            ASSERT_GE(lines.size(), 2u);
            EXPECT_EQ(lines[0], "stored file " + LeaderboardStore::path() +
                                    " is a directory: defaults used for this run, it is left as it is");
            EXPECT_EQ(lines[1], LeaderboardStore::path() + " isn't saved: it was left as it is at loading");
            lines.erase(lines.begin(), lines.begin() + 2);
        }
        EXPECT_EQ(lines, std::vector<std::string>{c.line});
        EXPECT_TRUE(LeaderboardStore::leaderboardIds().empty());
        // Undoes each case's arrangement: reports succeed again, and whatever sits at the store
        // path, file or directory, is removed.
        LeaderboardScore::setReportsFail(false);
        std::filesystem::remove_all(LeaderboardStore::path());
    }
}

// Nobody is signed in, since SetUp signed the player out; the handler is not called synchronously,
// and once the queue runs it is called exactly once with NotAuthenticated.
TEST_F(GameCenterTest, ReportWhileSignedOutCompletesWithNotAuthenticated) {
    LeaderboardScore* score = LeaderboardScore::createWithCategory(kBoard);
    score->setValue(3);
    int calls = 0;
    int code = 0;
    score->reportScoreWithCompletionHandler([&](const GameCenterError* error) {
        ++calls;
        // A null error is recorded as 0, which can't match NotAuthenticated.
        code = error ? error->code : 0;
    });
    EXPECT_EQ(calls, 0);
    runMainQueue();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(code, GameCenterError::NotAuthenticated);
    EXPECT_TRUE(storedScores(kBoard).empty());
}

TEST_F(GameCenterTest, SignedOutLeaderboardLogsAndShowsNothing) {
    startWith(LocalPlayer::Outcome::Failed);
    captureLog();
    GameCenter::showLeaderboard(kBoard);
    // Both entry points refuse while signed out, each with its own line.
    GameCenterApple().showLeaderboards();
    EXPECT_EQ(logLines(), (std::vector<std::string>{"showLeaderboard - user not signed in",
                                                    "showLeaderboards - user not signed in"}));
    EXPECT_EQ(_root->getPresentedViewController(), nullptr);
}

TEST_F(GameCenterTest, LeaderboardOpensOnTodaysScoresOfTheGivenLeaderboard) {
    startWith(LocalPlayer::Outcome::SignedIn);
    // Reports for kBoard: 40 at 30 hours ago, 7 at 2 hours ago, then 21 and another 7 at 1 hour
    // ago; 99 goes to another board. Today's view of kBoard gives 21, 7 (1 hour ago), 7 (2 hours
    // ago); the all-time view puts 40 first.
    _now = kNow - 30 * kHour;
    LeaderboardStore::addScore(kBoard, 40);  // yesterday's: not today
    _now = kNow - 2 * kHour;
    LeaderboardStore::addScore(kBoard, 7);
    LeaderboardStore::addScore("Other.Board", 99);
    _now = kNow - kHour;
    LeaderboardStore::addScore(kBoard, 21);
    LeaderboardStore::addScore(kBoard, 7);
    _now = kNow;

    captureLog();
    GameCenter::showLeaderboard(kBoard);
    // A successful open logs nothing.
    EXPECT_TRUE(logLines().empty());
    auto* board = dynamic_cast<LeaderboardViewController*>(_root->getPresentedViewController());
    ASSERT_NE(board, nullptr);
    EXPECT_TRUE(board->wasAnimated());
    EXPECT_EQ(board->getViewState(), LeaderboardViewController::ViewStateLeaderboards);
    EXPECT_EQ(board->getLeaderboardTimeScope(), LeaderboardViewController::TimeScopeToday);
    EXPECT_EQ(board->getLeaderboardCategory(), kBoard);
    // `_root` is the delegate, so the screen's Done reaches the root that presented it.
    EXPECT_EQ(board->getGameCenterDelegate(), static_cast<GameCenterControllerDelegate*>(_root));

    const std::vector<LeaderboardViewController::Row> rows = board->rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].score, 21);
    EXPECT_EQ(rows[1].score, 7);
    EXPECT_EQ(rows[1].date, kNow - kHour) << "the newer of equal scores first";
    EXPECT_EQ(rows[2].score, 7);
    for (const auto& row : rows) EXPECT_EQ(row.leaderboardId, kBoard);

    board->setLeaderboardTimeScope(LeaderboardViewController::TimeScopeAllTime);
    EXPECT_EQ(board->rows().front().score, 40);

    // The player's "Done" goes to the delegate, which closes the screen.
    board->done();
    EXPECT_EQ(_root->getPresentedViewController(), nullptr);
}

// With no category, rows from every board are shown, here Other.Board's row before kBoard's.
TEST_F(GameCenterTest, AllLeaderboardsShowWithoutACategory) {
    startWith(LocalPlayer::Outcome::SignedIn);
    LeaderboardStore::addScore(kBoard, 3);
    LeaderboardStore::addScore("Other.Board", 8);
    GameCenterApple().showLeaderboards();
    auto* board = dynamic_cast<LeaderboardViewController*>(_root->getPresentedViewController());
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->getLeaderboardCategory(), "");
    const auto rows = board->rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].leaderboardId, "Other.Board");
    EXPECT_EQ(rows[1].leaderboardId, kBoard);
}

// An unavailable screen is neither presented nor logged.
TEST_F(GameCenterTest, UnavailableLeaderboardScreenShowsNothingAndSaysNothing) {
    startWith(LocalPlayer::Outcome::SignedIn);
    LeaderboardViewController::setUnavailable(true);
    captureLog();
    GameCenter::showLeaderboard(kBoard);
    EXPECT_TRUE(logLines().empty());
    EXPECT_EQ(_root->getPresentedViewController(), nullptr);
}

TEST_F(GameCenterTest, OpeningTheLeaderboardOverAnotherSheetIsRefused) {
    startWith(LocalPlayer::Outcome::SignedIn);
    GameCenter::showLeaderboard(kBoard);
    ViewController* first = _root->getPresentedViewController();
    ASSERT_NE(first, nullptr);
    captureLog();
    // The second open is refused with a line mentioning "already presenting", and the first screen
    // stays presented.
    GameCenter::showLeaderboard(kBoard);
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("already presenting"), std::string::npos) << lines[0];
    EXPECT_EQ(_root->getPresentedViewController(), first);
}

TEST_F(GameCenterTest, StoreKeepsTheNewestReportsInAPropertyList) {
    // Adds 5 more reports than the cap of `kMaxReportsPerLeaderboard`; the 5 oldest (1 to 5) are
    // dropped. A first kept score of 6 and a last of 105 together pin the cap at 100.
    for (int64_t score = 1; score <= static_cast<int64_t>(LeaderboardStore::kMaxReportsPerLeaderboard) + 5; ++score) {
        ASSERT_TRUE(LeaderboardStore::addScore(kBoard, score));
    }
    const Scores scores = storedScores(kBoard);
    ASSERT_EQ(scores.size(), LeaderboardStore::kMaxReportsPerLeaderboard);
    EXPECT_EQ(scores.front(), 6);
    EXPECT_EQ(scores.back(), 105);

    tovik::PropertyListObject root;
    // The file itself is checked: each report is a dictionary with an integer score and a date
    // taken from the clock.
    ASSERT_TRUE(tovik::PropertyList::readFile(LeaderboardStore::path(), root));
    const tovik::PropertyListObject* reports = root.find(kBoard);
    ASSERT_NE(reports, nullptr);
    const tovik::PropertyListObject& last = reports->items().back();
    EXPECT_EQ(last.find("score")->integerValue(), 105);
    EXPECT_EQ(last.find("date")->text(), "2027-01-15T08:00:00Z");
}

TEST_F(GameCenterTest, UnreadableStoreCountsAsEmptyAndIsReplaced) {
    // A truncated property list reads as an empty store, and the next `addScore` writes a valid
    // file over it.
    _home.write("documents/leaderboards.plist", "<plist><dict><key>x</key>");
    EXPECT_TRUE(storedScores(kBoard).empty());
    EXPECT_TRUE(LeaderboardStore::addScore(kBoard, 4));
    EXPECT_EQ(storedScores(kBoard), Scores{4});

    // Reports that aren't a score with its date are skipped, the others kept.
    _home.write("documents/leaderboards.plist",
                "<plist version=\"1.0\"><dict><key>Vantrel.Scores</key><array>"
                "<dict><key>score</key><string>8</string><key>date</key><date>2027-01-15T08:00:00Z</date></dict>"
                "<dict><key>score</key><integer>9</integer><key>date</key><date>yesterday</date></dict>"
                "<dict><key>score</key><integer>10</integer><key>date</key><date>2027-01-15T08:00:00Z</date></dict>"
                "</array></dict></plist>");
    // Of the three reports, the first has a string score and the second an unparseable date; only
    // 10 is kept.
    EXPECT_EQ(storedScores(kBoard), Scores{10});
}

}  // namespace
}  // namespace services_test
