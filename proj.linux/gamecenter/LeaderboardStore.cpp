#include "gamecenter/LeaderboardStore.h"

#include <cstdio>

#include "tovik/platform/linux/PlatformPaths.h"
#include "tovik/platform/linux/KeptFile.h"
#include "tovik/platform/linux/KeptFileLock.h"

namespace {

std::function<std::time_t()> s_clock;

std::string dateText(std::time_t date) {
    std::tm utc{};
    gmtime_r(&date, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// False for anything but the form dateText writes.
bool parseDate(const std::string& text, std::time_t& date) {
    std::tm utc{};
    char zone = 0;
    int consumed = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%n", &utc.tm_year, &utc.tm_mon, &utc.tm_mday, &utc.tm_hour,
                    &utc.tm_min, &utc.tm_sec, &zone, &consumed) != 7 ||
        zone != 'Z' || static_cast<size_t>(consumed) != text.size()) {
        return false;
    }
    utc.tm_year -= 1900;
    utc.tm_mon -= 1;
    date = timegm(&utc);
    return true;
}

tovik::PropertyListObject readRoot(tovik::KeptFile& file) {
    tovik::PropertyListObject::Dictionary entries;
    file.loadDictionary(entries);
    return tovik::PropertyListObject::dictionary(std::move(entries));
}

tovik::PropertyListObject readRoot() {
    tovik::KeptFile file(LeaderboardStore::path());
    return readRoot(file);
}

}  // namespace

std::string LeaderboardStore::path() { return tovik::PlatformPaths::documentsDirectory() + "/" + kFileName; }

void LeaderboardStore::setClock(std::function<std::time_t()> now) { s_clock = std::move(now); }

std::time_t LeaderboardStore::now() { return s_clock ? s_clock() : std::time(nullptr); }

bool LeaderboardStore::addScore(const std::string& leaderboardId, int64_t score) {
    using tovik::PropertyListObject;
    const PropertyListObject report = PropertyListObject::dictionary({
        {"score", PropertyListObject::integer(score)},
        {"date", PropertyListObject::date(dateText(now()))},
    });
    // The reports held, with this one added (the oldest dropped past the most kept).
    const auto withReport = [&leaderboardId, &report](PropertyListObject::Dictionary entries) {
        PropertyListObject& reports = entries[leaderboardId];
        if (reports.kind() != PropertyListObject::Kind::Array) reports = PropertyListObject::array();
        auto& items = reports.items();
        items.push_back(report);
        if (items.size() > kMaxReportsPerLeaderboard) {
            items.erase(items.begin(), items.end() - kMaxReportsPerLeaderboard);
        }
        return entries;
    };
    // Read and written through one look at the file: one left alone at reading isn't saved over.
    // Copies of the game report to the same file: the lock, held from the read to the rename,
    // makes each add to what the one before saved, and a copy that went on without it while
    // this one was held up has its reports kept too (the report is added to its file).
    tovik::KeptFile file(path());
    tovik::KeptFileLock lock(file.file());
    PropertyListObject root = readRoot(file);
    return file.saveDictionary(withReport(std::move(root.entries())), withReport);
}

std::vector<LeaderboardStore::Entry> LeaderboardStore::scores(const std::string& leaderboardId) {
    using tovik::PropertyListObject;
    std::vector<Entry> entries;
    const PropertyListObject root = readRoot();
    const PropertyListObject* reports = root.find(leaderboardId);
    if (reports == nullptr || reports->kind() != PropertyListObject::Kind::Array) return entries;
    for (const PropertyListObject& report : reports->items()) {
        const PropertyListObject* score = report.find("score");
        const PropertyListObject* date = report.find("date");
        Entry entry;
        // A report that isn't a score with its date is skipped, not guessed at.
        if (score == nullptr || score->kind() != PropertyListObject::Kind::Integer || date == nullptr ||
            date->kind() != PropertyListObject::Kind::Date || !parseDate(date->text(), entry.date)) {
            continue;
        }
        entry.score = score->integerValue();
        entries.push_back(entry);
    }
    return entries;
}

std::vector<std::string> LeaderboardStore::leaderboardIds() {
    std::vector<std::string> ids;
    const tovik::PropertyListObject root = readRoot();
    for (const auto& [id, reports] : root.entries()) {
        if (reports.kind() == tovik::PropertyListObject::Kind::Array) ids.push_back(id);
    }
    return ids;
}
