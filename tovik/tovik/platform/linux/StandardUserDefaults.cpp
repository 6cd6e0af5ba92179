/*
 * Keeps one process-wide store of property-list values, created under a mutex from the file in the
 * config directory when first asked for. Reads and edits work on the in-memory dictionary and
 * record each touched key in _changed. synchronize applies only those keys onto a fresh read of
 * the file, falling back to _saved, and saves the result through KeptFile. _saved then becomes the
 * new baseline.
 */
#include "tovik/platform/linux/StandardUserDefaults.h"

#include <utility>

#include "tovik/platform/linux/PlatformPaths.h"
#include "tovik/platform/linux/PreferredLanguages.h"
#include "tovik/platform/linux/KeptFile.h"
#include "tovik/platform/linux/KeptFileLock.h"
#include "tovik/platform/linux/PropertyList.h"

namespace tovik {

namespace {

constexpr const char* kLanguagesKey = "AppleLanguages";

// Guards s_instance, so getInstance and destroyInstance never create or delete it at the same
// time.
std::mutex s_instanceMutex;
StandardUserDefaults* s_instance = nullptr;

}  // namespace

StandardUserDefaults* StandardUserDefaults::getInstance() {
    std::lock_guard<std::mutex> lock(s_instanceMutex);
    if (s_instance == nullptr) {
        s_instance = new StandardUserDefaults(PlatformPaths::configDirectory() + "/" + kFileName);
    }
    return s_instance;
}

void StandardUserDefaults::destroyInstance() {
    std::lock_guard<std::mutex> lock(s_instanceMutex);
    if (s_instance == nullptr) return;
    // Pending changes are written before the instance goes, so the next getInstance reads them
    // back from the file.
    s_instance->synchronize();
    delete s_instance;
    s_instance = nullptr;
}

// _path is declared before _file, so it is already set when _file is built from it.
StandardUserDefaults::StandardUserDefaults(std::string path) : _path(std::move(path)), _file(_path) {
    _file.loadDictionary(_values);
    _saved = _values;
}

std::optional<PropertyListObject> StandardUserDefaults::objectForKey(const std::string& key) const {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        const auto it = _values.find(key);
        // A stored value wins, even under the languages key.
        if (it != _values.end()) return it->second;
    }
    // The fallback is built on each call and never stored, so it follows the current preferred
    // languages.
    if (key == kLanguagesKey) {
        PropertyListObject::Array languages;
        for (const auto& language : PreferredLanguages::get()) languages.push_back(PropertyListObject::string(language));
        return PropertyListObject::array(std::move(languages));
    }
    return std::nullopt;
}

void StandardUserDefaults::setObject(const std::string& key, PropertyListObject value) {
    std::lock_guard<std::mutex> lock(_mutex);
    _values[key] = std::move(value);
    // The key counts as changed even when the value equals what was there.
    _changed.insert(key);
}

void StandardUserDefaults::removeObjectForKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(_mutex);
    // Removing an absent key records nothing, so it triggers no save.
    if (_values.erase(key) > 0) _changed.insert(key);
}

bool StandardUserDefaults::synchronize() {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_changed.empty()) return true;
    // Held from reading the file again to the rename of the save.
    KeptFileLock fileLock(_file.file());
    // A changed key present in _values is set, and a changed key now absent is erased. For
    // example, with _changed {a, b}, _values holding a=1 and the file {b=2, c=3}, the result is
    // {a=1, c=3}.
    const auto withChanges = [this](PropertyListObject::Dictionary entries) {
        for (const std::string& key : _changed) {
            const auto value = _values.find(key);
            if (value == _values.end()) {
                entries.erase(key);
            } else {
                entries[key] = value->second;
            }
        }
        return entries;
    };
    PropertyListObject::Dictionary entries;
    // When the file doesn't read again, the last read or saved contents stand in for it.
    if (!_file.readDictionaryAgain(entries)) entries = _saved;
    entries = withChanges(std::move(entries));
    // Another copy's file, saved while this save was held up, takes the changes instead.
    const auto onOthers = [&withChanges, &entries](PropertyListObject::Dictionary found) {
        entries = withChanges(std::move(found));
        return entries;
    };
    // On failure _changed is kept, so the next call retries the same keys.
    if (!_file.saveDictionary(entries, onOthers)) return false;
    _saved = std::move(entries);
    _changed.clear();
    return true;
}

}  // namespace tovik
