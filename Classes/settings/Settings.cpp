#include "settings/Settings.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "scene/utils/GameRandom.h"
#include "tovik/platform/linux/KeptFileLock.h"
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
// and reads as 0. wide: the stored integer was too wide for a value (which holds the nearest
// that fits), so it is out of range too.
long scoreFrom(const tovik::Value& value, bool wide) {
    if (wide) return 0;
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

}  // namespace

Settings* Settings::getInstance() {
    static Settings* instance = new Settings(zamber::utils::FileUtils::getDocumentPath(kFileName));
    return instance;
}

Settings::Settings(const std::string& path) : _data(new zamber::data::Data(tovik::ValueMap(), path)) {
    // Another copy of the game may have saved since this one read the file: the best score on
    // disk is never lowered, and the rounds counted there add up.
    _data->setSaveRule(kScore, [](const tovik::Value& stored, bool storedIsWide, const tovik::Value& held) {
        return scoreFrom(stored, storedIsWide) > scoreFrom(held, false) ? stored : held;
    });
    _data->setSaveRule(kReadyShowCount, [this](const tovik::Value& stored, bool, const tovik::Value& held) {
        if (stored.getType() != tovik::Value::Type::INTEGER) return held;
        const long count = std::max<long>(stored.asInt(), 0) + _unsavedReadyShows;
        return tovik::Value(static_cast<int>(std::min<long>(count, INT_MAX)));
    });
}

Settings::~Settings() { _data->release(); }

bool Settings::save() {
    tovik::KeptFileLock lock(_data->getFilePath());
    adoptStoredBest();
    return saveLocked();
}

bool Settings::saveLocked() {
    // The rounds counted since the last save are added to the count on disk by its save rule;
    // without a count there, this copy's own is saved.
    if (!_data->save()) return false;
    _unsavedReadyShows = 0;
    return true;
}

void Settings::adoptStoredBest() {
    std::optional<int64_t> wide;
    const tovik::Value stored = _data->readStored(kScore, &wide);
    const long best = scoreFrom(stored, wide.has_value());
    if (best > getScore()) _data->set(kScore, best);
}

long Settings::getScore() { return scoreFrom(_data->get(kScore), _data->getWideInteger(kScore).has_value()); }

bool Settings::updateScore(long score) {
    // Held from reading the stored best to the rename of the save.
    tovik::KeptFileLock lock(_data->getFilePath());
    adoptStoredBest();
    if (getScore() >= score) return false;
    _data->set(kScore, score);
    saveLocked();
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

long Settings::getStoredBackground() {
    if (const auto wide = _data->getWideInteger(kBackground)) return static_cast<long>(*wide);
    return storedInteger(kBackground);
}

void Settings::setBackground() {
    // Compared with what is stored, so that a stored value outside the themes lets any of them
    // come.
    const long stored = getStoredBackground();
    int theme = GameRandom::next() % kThemeCount;
    while (theme == stored) theme = GameRandom::next() % kThemeCount;
    _data->set(kBackground, theme);
}

int Settings::getReadyShowCount() { return storedInteger(kReadyShowCount); }

void Settings::increaseReadyShowCount() {
    const int count = getReadyShowCount();
    if (count == INT_MAX) return;
    _data->set(kReadyShowCount, count + 1);
    ++_unsavedReadyShows;
}

int Settings::getReadyRetry() { return storedInteger(kReadyRetry); }

void Settings::setReadyRetry(int value) { _data->set(kReadyRetry, value); }
