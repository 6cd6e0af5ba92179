#include "settings/Settings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "zamber/data/Data.h"
#include "zamber/utils/FileUtils.h"

namespace {

constexpr const char* kScore = "score";
constexpr const char* kBackground = "background";
constexpr const char* kReadyShowCount = "ReadyShowCount";
constexpr const char* kReadyRetry = "ReadyRetry";

constexpr int kThemeCount = 3;

}  // namespace

Settings* Settings::getInstance() {
    static Settings* instance = new Settings(zamber::utils::FileUtils::getDocumentPath(kFileName));
    return instance;
}

Settings::Settings(const std::string& path) : _data(new zamber::data::Data(tovik::ValueMap(), path)) {}

Settings::~Settings() { _data->release(); }

bool Settings::save() { return _data->save(); }

long Settings::getScore() {
    const tovik::Value& value = _data->get(kScore);
    if (value.getType() != tovik::Value::Type::STRING) return 0;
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

bool Settings::updateScore(long score) {
    if (getScore() >= score) return false;
    _data->set(kScore, score);
    save();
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

void Settings::setBackground() {
    // Compared with what is stored, so that a stored value outside the themes lets any of them
    // come.
    const int stored = storedInteger(kBackground);
    int theme = std::rand() % kThemeCount;
    while (theme == stored) theme = std::rand() % kThemeCount;
    _data->set(kBackground, theme);
}

int Settings::getReadyShowCount() { return storedInteger(kReadyShowCount); }

void Settings::increaseReadyShowCount() { _data->set(kReadyShowCount, getReadyShowCount() + 1); }

int Settings::getReadyRetry() { return storedInteger(kReadyRetry); }

void Settings::setReadyRetry(int value) { _data->set(kReadyRetry, value); }
