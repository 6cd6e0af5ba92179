/*
 * The key-path store. Values live in _root, the dictionary last read or written is kept in _saved,
 * and each successful set or clear records its key path in _changed. A save starts from the file's
 * current contents, or from _saved when the file can't be read again, and applies only the changed
 * paths, each passed through its save rule when one is registered. The kept file then writes the
 * result. Integers too wide for an int are clamped in _root but remembered whole in _wideIntegers
 * until their key changes.
 */
#include "zamber/data/Data.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

#include "tovik/platform/FileUtils.h"
#include "tovik/platform/linux/FileUtilsApple.h"
#include "tovik/platform/linux/KeptFile.h"
#include "tovik/platform/linux/KeptFileLock.h"
#include "tovik/platform/linux/PropertyList.h"
#include "tovik/platform/linux/PropertyListObject.h"
#include "zamber/utils/StringUtils.h"
#include "zamber/utils/ValueGetter.h"
#include "zamber/utils/ValueSetter.h"

namespace zamber {
namespace data {

using tovik::PropertyListObject;
using utils::ValueGetter;
using utils::ValueSetter;

namespace {

// getLong returns a remembered wide integer as a long, so this assertion makes that cast lossless.
static_assert(sizeof(long) >= sizeof(int64_t), "a long holds every stored integer");

using KeyPath = std::vector<std::string>;

// Only integer objects outside int's range count. For example, 3000000000 is wide and -5 is not.
bool isWide(const PropertyListObject& object) {
    return object.kind() == PropertyListObject::Kind::Integer &&
           (object.integerValue() < INT_MIN || object.integerValue() > INT_MAX);
}

// Gives every integer too wide for a value the nearest that fits, quietly (the store keeps the
// whole number and saves it back), and notes those reached through dictionaries by key path.
void narrowWideIntegers(PropertyListObject& object, KeyPath& path, std::map<KeyPath, int64_t>* wide) {
    switch (object.kind()) {
        case PropertyListObject::Kind::Integer:
            if (isWide(object)) {
                if (wide != nullptr) (*wide)[path] = object.integerValue();
                // Clamps by sign: 5000000000 becomes INT_MAX and -5000000000 becomes INT_MIN. The
                // whole number is recorded before it is overwritten.
                object = PropertyListObject::integer(object.integerValue() < 0 ? INT_MIN : INT_MAX);
            }
            break;
        case PropertyListObject::Kind::Dictionary:
            for (auto& [key, entry] : object.entries()) {
                // The path grows on the way down and shrinks on return, so it always names exactly
                // the entry being visited.
                path.push_back(key);
                narrowWideIntegers(entry, path, wide);
                path.pop_back();
            }
            break;
        case PropertyListObject::Kind::Array:
            // An array's items have no key path: they are only ever replaced with the array.
            for (auto& item : object.items()) narrowWideIntegers(item, path, nullptr);
            break;
        default:
            break;
    }
}

// The dictionary is taken by value, so narrowing changes only this copy. A caller's object such as
// _saved keeps its wide integers.
tovik::ValueMap valuesOf(PropertyListObject dictionary, std::map<KeyPath, int64_t>* wide) {
    KeyPath path;
    narrowWideIntegers(dictionary, path, wide);
    return tovik::FileUtilsApple::valueMapFromDictionary(dictionary);
}

// The key path as it is written: keys joined by "/".
std::string keyOf(const KeyPath& keys) {
    std::string key;
    // For example, {"scores", "best"} gives "scores/best", the form setSaveRule keys are matched
    // against.
    for (const std::string& step : keys) key += (key.empty() ? "" : "/") + step;
    return key;
}

// One object as a value, as the store reads it; a null value for what a value can't hold.
tovik::Value valueOf(const PropertyListObject& object) {
    // Wrapping the object under the empty key reuses the whole-dictionary conversion, including
    // narrowing, for a single value.
    tovik::ValueMap values = valuesOf(PropertyListObject::dictionary({{"", object}}), nullptr);
    const auto value = values.find("");
    return value != values.end() ? std::move(value->second) : tovik::Value();
}

// The object at the key path, through dictionaries only; null when there is none.
const PropertyListObject* objectAt(const PropertyListObject& root, const KeyPath& keys) {
    // An empty key path yields the root itself.
    const PropertyListObject* current = &root;
    for (const std::string& key : keys) {
        current = current->find(key);
        if (current == nullptr) return nullptr;
    }
    return current;
}

// Puts value at the key path in root, making dictionaries on the way (and replacing what isn't
// one), or removes what is there when the value can't be written (none: a cleared key).
void put(PropertyListObject& root, const KeyPath& keys, const tovik::Value& value) {
    // Converting through a one-entry map shows whether the value can be written: when it can't,
    // there is no "" entry and object is null.
    const PropertyListObject written = tovik::FileUtilsApple::dictionaryFromValueMap({{"", value}});
    const PropertyListObject* object = written.find("");
    PropertyListObject* current = &root;
    // Walks every key but the last. Intermediate maps are created or replace a non-map only when
    // something will be written, so a removal never builds empty maps.
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        auto& entries = current->entries();
        auto step = entries.find(keys[i]);
        if (step == entries.end()) {
            if (object == nullptr) return;
            step = entries.emplace(keys[i], PropertyListObject::dictionary()).first;
        } else if (step->second.kind() != PropertyListObject::Kind::Dictionary) {
            if (object == nullptr) return;
            step->second = PropertyListObject::dictionary();
        }
        current = &step->second;
    }
    if (object == nullptr) {
        current->entries().erase(keys.back());
    } else {
        current->entries()[keys.back()] = *object;
    }
}

}  // namespace

// _saved starts empty, so save(path) writes just the changes made since construction.
Data::Data()
    : _root(tovik::ValueMap()), _saved(std::make_unique<PropertyListObject>(PropertyListObject::dictionary())) {}

// _saved mirrors values, so save(path) writes them together with any later changes.
Data::Data(const tovik::ValueMap& values)
    : _root(values),
      _saved(std::make_unique<PropertyListObject>(tovik::FileUtilsApple::dictionaryFromValueMap(values))) {}

Data::Data(const tovik::ValueMap& values, const std::string& path) : _path(path) {
    // A path not starting with "/" leaves _file null, so save() goes through save(_path) instead
    // of the locked merge.
    if (path.empty() || path[0] != '/') {
        // A name the file utilities resolve (among the resources): read-only application data,
        // never moved aside.
        tovik::FileUtils* files = tovik::FileUtils::getInstance();
        // An empty path or a missing file falls back to values.
        const bool found = files != nullptr && !path.empty() && files->isFileExist(path);
        _root = found ? tovik::Value(files->getValueMapFromFile(path)) : tovik::Value(values);
        _filePath = path;
        _saved =
            std::make_unique<PropertyListObject>(tovik::FileUtilsApple::dictionaryFromValueMap(_root.asValueMap()));
        return;
    }
    _file = std::make_unique<tovik::KeptFile>(path);
    PropertyListObject::Dictionary stored;
    const tovik::KeptFile::Outcome outcome = _file->loadDictionary(stored);
    _filePath = _file->file();
    // Only KeptAside and Damaged set the flag. Any other outcome that isn't Loaded still starts
    // from values, but without it.
    _damaged = outcome == tovik::KeptFile::Outcome::KeptAside || outcome == tovik::KeptFile::Outcome::Damaged;
    if (outcome == tovik::KeptFile::Outcome::Loaded) {
        _saved = std::make_unique<PropertyListObject>(PropertyListObject::dictionary(std::move(stored)));
        // _root gets clamped integers while _saved keeps them whole, so unchanged wide integers
        // are written back as they were read.
        _root = tovik::Value(valuesOf(*_saved, &_wideIntegers));
    } else {
        _root = tovik::Value(values);
        _saved = std::make_unique<PropertyListObject>(tovik::FileUtilsApple::dictionaryFromValueMap(values));
    }
}

Data::~Data() = default;

// A later rule for the same key replaces the earlier one.
void Data::setSaveRule(const std::string& key, SaveRule rule) { _saveRules[key] = std::move(rule); }

PropertyListObject Data::withChanges(PropertyListObject entries, std::map<std::string, tovik::Value>* ruled) const {
    // In order, so that a change inside a replaced map lands in the replacement.
    for (const KeyPath& keys : _changed) {
        // For a cleared key this is a null value, which put turns into a removal.
        const tovik::Value& held = ValueGetter::get(_root, keys);
        const auto rule = _saveRules.find(keyOf(keys));
        if (rule == _saveRules.end()) {
            put(entries, keys, held);
            continue;
        }
        const PropertyListObject* object = objectAt(entries, keys);
        // The rule sees the file's current value converted as the store reads it (null if absent),
        // whether that value was wide, and the store's value. For example, a best-score rule given
        // stored 120 and held 100 can return 120.
        tovik::Value value = rule->second(object != nullptr ? valueOf(*object) : tovik::Value(),
                                          object != nullptr && isWide(*object), held);
        put(entries, keys, value);
        // Keyed by the rule's slash-form key, so save can copy each result back into _root.
        if (ruled != nullptr) (*ruled)[rule->first] = std::move(value);
    }
    return entries;
}

bool Data::save() {
    // The in-memory constructors leave _path empty, so such stores never save.
    if (_path.empty()) return false;
    if (!_file) return save(_path);
    // Held from reading the file again to the rename of the save: no copy's change in between is lost.
    tovik::KeptFileLock lock(_file->file());
    PropertyListObject::Dictionary stored;
    std::map<std::string, tovik::Value> ruled;
    // When the file can't be read again, the changes are applied to _saved instead.
    PropertyListObject merged = withChanges(_file->readDictionaryAgain(stored)
                                                ? PropertyListObject::dictionary(std::move(stored))
                                                : *_saved,
                                            &ruled);
    // Another copy's file, saved while this save was held up, takes the changes instead.
    const auto onOthers = [this, &merged, &ruled](PropertyListObject::Dictionary found) {
        // Cleared first, so only the results applied to the other copy's file are copied back.
        ruled.clear();
        merged = withChanges(PropertyListObject::dictionary(std::move(found)), &ruled);
        return merged.entries();
    };
    // On failure, _saved, _root and _changed are left untouched, so the next save retries the same
    // changes.
    if (!_file->saveDictionary(merged.entries(), onOthers)) return false;
    *_saved = std::move(merged);
    // Rule results replace the held values, so the store matches the file. For example, held 100,
    // file 120 and a max rule leave 120 in _root.
    for (const auto& [key, value] : ruled) ValueSetter::set(_root, key, value);
    // Cleared only after a successful write.
    _changed.clear();
    return true;
}

bool Data::save(const std::string& path) {
    if (path.empty()) return false;
    // Saving to the store's own file, named by its path or by the file a link resolves to, goes
    // through the locked merge.
    if (_file && (path == _path || path == _filePath)) return save();
    // For any other path, rules apply but their results aren't copied back, and _saved and
    // _changed stay as they were.
    return tovik::KeptFile(path).saveDictionary(withChanges(*_saved).entries());
}

const std::string& Data::getKeptAsidePath() const {
    static const std::string kNone;
    // The function-local static gives a stable empty reference for stores without a kept file.
    return _file ? _file->keptAsidePath() : kNone;
}

tovik::Value Data::readStored(const std::string& key, std::optional<int64_t>* wideInteger) const {
    if (wideInteger != nullptr) wideInteger->reset();
    // Only absolute file paths are read again; other stores give a null value.
    if (_filePath.empty() || _filePath[0] != '/') return tovik::Value();
    PropertyListObject root;
    if (!tovik::PropertyList::readFile(_filePath, root) || root.kind() != PropertyListObject::Kind::Dictionary) {
        return tovik::Value();
    }
    const KeyPath keys = utils::StringUtils::split(key, "/");
    const PropertyListObject* object = objectAt(root, keys);
    // The whole number is taken here, before valuesOf clamps the copy.
    if (wideInteger != nullptr && object != nullptr && isWide(*object)) *wideInteger = object->integerValue();
    const tovik::Value stored(valuesOf(std::move(root), nullptr));
    return ValueGetter::get(stored, keys);
}

std::optional<int64_t> Data::getWideInteger(const std::string& key) const {
    // For example, "a/b" becomes {"a", "b"}, the form the map is keyed by.
    const auto wide = _wideIntegers.find(utils::StringUtils::split(key, "/"));
    if (wide == _wideIntegers.end()) return std::nullopt;
    return wide->second;
}

bool Data::changed(const std::string& key, bool done) {
    if (!done) return false;
    KeyPath keys = utils::StringUtils::split(key, "/");
    // What was read at or below the key is replaced.
    for (auto wide = _wideIntegers.lower_bound(keys);
         wide != _wideIntegers.end() && wide->first.size() >= keys.size() &&
         std::equal(keys.begin(), keys.end(), wide->first.begin());) {
        // lower_bound starts at the first recorded path not ordered before the key, and every path
        // with the key as a prefix follows contiguously. So clearing "a" drops {"a"} and {"a","b"}
        // and stops at {"ab"}.
        wide = _wideIntegers.erase(wide);
    }
    // A set, so changing the same key twice records it only once.
    _changed.insert(std::move(keys));
    return true;
}

bool Data::set(const std::string& key, const tovik::Value& value) {
    return changed(key, ValueSetter::set(_root, key, value));
}

const tovik::Value& Data::get(const std::string& key) { return ValueGetter::get(_root, key); }

void Data::clear(const std::string& key) {
    // Recorded even when nothing was there, so the next save removes the key from the file.
    ValueSetter::clear(_root, key);
    changed(key, true);
}

// Reads _root directly, so a wide integer comes back as the clamped INT_MIN or INT_MAX.
int Data::getInt(const std::string& key) { return ValueGetter::getInt(_root, key); }

long Data::getLong(const std::string& key) {
    // A wide integer unchanged since loading takes precedence over the clamped value in _root.
    if (const auto wide = getWideInteger(key)) return static_cast<long>(*wide);
    return ValueGetter::getLong(_root, key);
}

std::string Data::getString(const std::string& key) {
    // The remembered wide integer is given as decimal text, e.g. "5000000000", rather than the
    // clamped value.
    if (const auto wide = getWideInteger(key)) return std::to_string(*wide);
    return ValueGetter::getString(_root, key);
}

bool Data::getBool(const std::string& key) { return ValueGetter::getBool(_root, key); }

bool Data::set(const std::string& key, int value) { return changed(key, ValueSetter::set(_root, key, value)); }

bool Data::set(const std::string& key, long value) { return changed(key, ValueSetter::set(_root, key, value)); }

bool Data::set(const std::string& key, bool value) { return changed(key, ValueSetter::set(_root, key, value)); }

bool Data::set(const std::string& key, const std::string& value) {
    return changed(key, ValueSetter::set(_root, key, value));
}

bool Data::set(const std::string& key, const char* value) { return changed(key, ValueSetter::set(_root, key, value)); }

}  // namespace data
}  // namespace zamber
