// Two copies of the game on one home, one of them held up inside the last step of a save (Ctrl-Z,
// a debugger) while it holds the lock of the folder: the other waits for it a while, then plays
// and saves without the lock, as it must. When the first goes on, its save lands on a file the
// other has replaced since: it must not undo what the other saved. A library preloaded into the
// first copy (fixtures/StopInRename.c) stops it inside the call that names the file.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fixtures/GameProcess.h"
#include "settings/Settings.h"
#include "tovik/platform/linux/PropertyList.h"
#include "tovik/platform/linux/PropertyListObject.h"

namespace {

const std::string kBuild = TOVIK_BUILD_DIR;
// Every ad fails, so that no ad's view takes the player's taps.
const std::string kNoAds =
    "VANTREL_ADS='audience-banner=fail;network-banner=fail;audience-interstitial=fail;network-interstitial=fail' ";

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The scores reported to the game's leaderboard in the home, oldest first.
std::vector<int64_t> reportedScores(const std::filesystem::path& home) {
    std::vector<int64_t> scores;
    tovik::PropertyListObject root;
    if (!tovik::PropertyList::readFile(home / "documents" / "leaderboards.plist", root)) return scores;
    const tovik::PropertyListObject* board = root.find("Vantrel.Scores");
    if (board == nullptr || board->kind() != tovik::PropertyListObject::Kind::Array) return scores;
    for (const tovik::PropertyListObject& report : board->items()) {
        if (const tovik::PropertyListObject* score = report.find("score")) scores.push_back(score->integerValue());
    }
    return scores;
}

// A copy of the game started with the stopping library, which stops inside the first naming of
// a file whose path ends in stopAt. Ended at once (SIGKILL) should the test end before it does.
class StoppableCopy {
public:
    StoppableCopy(const std::string& command, const std::string& stopAt, const std::filesystem::path& output) {
        // The library isn't the first one loaded, which AddressSanitizer's runtime would otherwise refuse.
        const std::string full = kNoAds + "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0:verify_asan_link_order=0\" " +
                                 "LD_PRELOAD=" + TOVIK_STOP_IN_RENAME + " TOVIK_STOP_NAMING=" + stopAt + " exec " +
                                 command + " >" + output.string() + " 2>&1";
        const pid_t parent = getpid();
        _pid = fork();
        if (_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(127);
            execl("/bin/sh", "sh", "-c", full.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~StoppableCopy() {
        if (_pid <= 0) return;
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
    }
    StoppableCopy(const StoppableCopy&) = delete;
    StoppableCopy& operator=(const StoppableCopy&) = delete;

    // Waits until the copy is stopped: false when it ended instead.
    bool stopped() {
        int status = 0;
        while (_pid > 0 && waitpid(_pid, &status, WUNTRACED) < 0 && errno == EINTR) {
        }
        if (WIFSTOPPED(status)) return true;
        _pid = -1;
        return false;
    }
    // Lets the copy go on and waits for its end; its exit status, or -1.
    int goOnToTheEnd() {
        if (_pid <= 0) return -1;
        kill(_pid, SIGCONT);
        int status = 0;
        while (waitpid(_pid, &status, 0) < 0 && errno == EINTR) {
        }
        _pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t _pid = -1;
};

class StoppedSaveTest : public GameProcessFolderTest {};

// The stopped copy is held up inside the rename of its settings at the run's end (on a fresh
// home, and on one whose best is 2), or inside the rename of its report at its one round's game
// over. Meanwhile the other copy plays three rounds, saving its best and reporting each score
// without the lock. Once the stopped copy has gone on, the best is the other copy's, every report
// of both is kept, and the stopped copy's log says that its save was merged with another copy's.
TEST_F(StoppedSaveTest, ACopyStoppedInsideItsSaveNeverUndoesWhatAnotherSavedMeanwhile) {
    const struct {
        const char* name;
        const char* storedBest;  // the settings the home holds at first; none for a fresh home
        const char* stopAt;
        const char* stoppedCopy;
        size_t ownReports;  // the stopped copy's own reports
    } cases[] = {
        {"fresh-home", nullptr, "/settings.plist", "vantrel --headless --frames 1", 0},
        {"stored-best", "2", "/settings.plist", "vantrel --headless --frames 1", 0},
        {"leaderboards", nullptr, "/leaderboards.plist",
         "vantrel-player --seed 3 --rounds 1 --out /dev/null", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path home = _dir / c.name;
        std::filesystem::create_directories(home / "documents");
        if (c.storedBest != nullptr) {
            std::ofstream(home / "documents" / "settings.plist")
                << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                << "\t<key>score</key>\n\t<string>" << c.storedBest << "</string>\n</dict>\n</plist>\n";
        }
        const std::filesystem::path stoppedLog = _dir / (std::string(c.name) + ".out");
        StoppableCopy stopped(kBuild + "/" + c.stoppedCopy + " --home " + home.string(), c.stopAt, stoppedLog);
        ASSERT_TRUE(stopped.stopped()) << readFile(stoppedLog);
        const std::vector<int64_t> stoppedReports = reportedScores(home);

        const GameProcessOutcome other = runGameProcess(kNoAds + kWithoutExitLeakCheck + kBuild +
                                                        "/vantrel-player --seed 11 --rounds 3 --out /dev/null --home " +
                                                        home.string());
        ASSERT_EQ(other.status, 0) << other.output;
        EXPECT_NE(other.output.find("can't lock " + (home / "documents").string()), std::string::npos)
            << "the other copy saved without the lock: " << other.output;
        const std::vector<int64_t> otherReports = reportedScores(home);
        ASSERT_EQ(otherReports.size(), 3u) << "the other copy's three rounds";
        const int64_t otherBest = *std::max_element(otherReports.begin(), otherReports.end());
        ASSERT_GT(otherBest, 2) << "the other copy's best beats the stored one";
        ASSERT_EQ(Settings((home / "documents" / "settings.plist").string()).getScore(), otherBest);

        EXPECT_EQ(stopped.goOnToTheEnd(), 0);
        const std::string log = readFile(stoppedLog);
        std::vector<int64_t> reports = reportedScores(home);
        EXPECT_EQ(reports.size(), otherReports.size() + c.ownReports) << log;
        for (const int64_t score : otherReports) {
            const auto kept = std::find(reports.begin(), reports.end(), score);
            EXPECT_NE(kept, reports.end()) << score << " kept";
            if (kept != reports.end()) reports.erase(kept);
        }
        // The best of every round played, the stopped copy's own included.
        const int64_t best = std::max(otherBest, reports.empty() ? 0 : *std::max_element(reports.begin(), reports.end()));
        EXPECT_EQ(Settings((home / "documents" / "settings.plist").string()).getScore(), best) << log;
        EXPECT_NE(log.find(std::string(c.stopAt).substr(1) + " was saved by another copy of the game"),
                  std::string::npos)
            << log;
        EXPECT_TRUE(stoppedReports.empty()) << "nothing was reported before the stop";
    }
}

}  // namespace
