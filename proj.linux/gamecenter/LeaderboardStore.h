#pragma once
// Where the stand-in game service keeps the reported scores: a property list in the documents
// directory, "leaderboards.plist", holding for each leaderboard id the latest reports (score and
// date), newest last, at most kMaxReportsPerLeaderboard of them. Every report rewrites the file
// atomically, under a lock that copies of the game reporting to the same file share
// (tovik::KeptFileLock): none loses another's report, not even one held up inside its report
// (Ctrl-Z, a debugger) while another went on without the lock (tovik::KeptFile). The file is
// kept as every file the game keeps is (tovik::KeptFile): read and saved through a link;
// damaged, kept aside, so that the next report starts a new file; anything else in its place, or
// a file that can't be opened, is logged, counts as empty and is never saved over (the report
// isn't kept).

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

class LeaderboardStore {
public:
    static constexpr size_t kMaxReportsPerLeaderboard = 100;
    static constexpr const char* kFileName = "leaderboards.plist";

    struct Entry {
        int64_t score = 0;
        std::time_t date = 0;  // seconds since the epoch, UTC
    };

    // Records a report dated now; false when the file can't be written.
    static bool addScore(const std::string& leaderboardId, int64_t score);
    // The reports kept for the leaderboard, oldest first.
    static std::vector<Entry> scores(const std::string& leaderboardId);
    // The ids of every leaderboard with reports, sorted.
    static std::vector<std::string> leaderboardIds();

    static std::string path();
    // The clock that dates reports (tests fix it); null restores the system's.
    static void setClock(std::function<std::time_t()> now);
    static std::time_t now();
};
