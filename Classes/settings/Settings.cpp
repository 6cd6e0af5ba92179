#include "settings/Settings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "scene/utils/GameRandom.h"
#include "zamber/data/Data.h"
#include "zamber/utils/FileUtils.h"

namespace {

constexpr const char* kScore = "score";
constexpr const char* kBackground = "background";
constexpr const char* kReadyShowCount = "ReadyShowCount";
constexpr const char* kReadyRetry = "ReadyRetry";

// The best score a stored value holds: decimal text, as this game writes it, or a number, as an
// older or hand-edited file may hold (a real's fraction cut). One rule whatever the form: a value
// that isn't a whole number a round can make, from 0 to the largest 32-bit score, is no score
// and reads as 0. An integer too wide for a value reaches here as its decimal text (the store
// keeps it whole), so it meets the same rule as the text.
long scoreFrom(const tovik::Value& value) {
    switch (value.getType()) {
        case tovik::Value::Type::INTEGER:
            return value.asInt() >= 0 ? value.asInt() : 0;
        case tovik::Value::Type::DOUBLE:
        case tovik::Value::Type::FLOAT: {
            const double number = value.asDouble();
            return std::isfinite(number) && number >= 0 && number <= INT_MAX ? static_cast<long>(number) : 0;
        }
        case tovik::Value::Type::STRING:
            break;
        default:
            return 0;
    }
    const std::string& text = value.asString();
    if (text.empty() || text.size() > 10) return 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
    }
    errno = 0;
    const long score = std::strtol(text.c_str(), nullptr, 10);
    if (errno != 0 || score > INT_MAX) return 0;
    return score;
}

// Held while the best score on disk is read and written, so that two copies of the game on one
// home take turns: an exclusive lock on the directory holding the store file (the file itself is
// replaced at every save, so a lock on it would hold nothing). Without the directory the copies
// still read before they write.
class StoreDirectoryLock {
public:
    explicit StoreDirectoryLock(const std::string& file) {
        const size_t slash = file.find_last_of('/');
        if (slash == std::string::npos) return;
        const std::string directory = slash == 0 ? "/" : file.substr(0, slash);
        _descriptor = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (_descriptor < 0) return;
        while (flock(_descriptor, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~StoreDirectoryLock() {
        if (_descriptor >= 0) close(_descriptor);
    }
    StoreDirectoryLock(const StoreDirectoryLock&) = delete;
    StoreDirectoryLock& operator=(const StoreDirectoryLock&) = delete;

private:
    int _descriptor = -1;
};

}  // namespace

Settings* Settings::getInstance() {
    static Settings* instance = new Settings(zamber::utils::FileUtils::getDocumentPath(kFileName));
    return instance;
}

Settings::Settings(const std::string& path) : _data(new zamber::data::Data(tovik::ValueMap(), path)) {}

Settings::~Settings() { _data->release(); }

bool Settings::save() {
    StoreDirectoryLock lock(_data->getFilePath());
    adoptStoredBest();
    return _data->save();
}

void Settings::adoptStoredBest() {
    const long best = scoreFrom(_data->readStored(kScore));
    if (best > getScore()) _data->set(kScore, best);
}

long Settings::getScore() { return scoreFrom(_data->get(kScore)); }

bool Settings::updateScore(long score) {
    StoreDirectoryLock lock(_data->getFilePath());
    adoptStoredBest();
    if (getScore() >= score) return false;
    _data->set(kScore, score);
    _data->save();
    return true;
}

int Settings::storedInteger(const char* key) {
    const tovik::Value& value = _data->get(key);
    return value.getType() == tovik::Value::Type::INTEGER ? value.asInt() : 0;
}

int Settings::getBackground() {
    const int theme = storedInteger(kBackground);
    return theme >= 0 && theme < kThemeCount ? theme : 0;
}

int Settings::getStoredBackground() { return storedInteger(kBackground); }

void Settings::setBackground() {
    // Compared with what is stored, so that a stored value outside the themes lets any of them
    // come.
    const int stored = getStoredBackground();
    int theme = GameRandom::next() % kThemeCount;
    while (theme == stored) theme = GameRandom::next() % kThemeCount;
    _data->set(kBackground, theme);
}

int Settings::getReadyShowCount() { return storedInteger(kReadyShowCount); }

void Settings::increaseReadyShowCount() { _data->set(kReadyShowCount, getReadyShowCount() + 1); }

int Settings::getReadyRetry() { return storedInteger(kReadyRetry); }

void Settings::setReadyRetry(int value) { _data->set(kReadyRetry, value); }
