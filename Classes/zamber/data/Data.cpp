#include "zamber/data/Data.h"

#include <climits>
#include <cstdint>
#include <utility>

#include "tovik/platform/FileUtils.h"
#include "tovik/platform/linux/FileUtilsApple.h"
#include "tovik/platform/linux/KeptFile.h"
#include "tovik/platform/linux/PropertyList.h"
#include "zamber/utils/ValueGetter.h"
#include "zamber/utils/ValueSetter.h"

namespace zamber {
namespace data {

using utils::ValueGetter;
using utils::ValueSetter;

namespace {

// The store keeps a long as its decimal text: an integer too wide for a value reads in that
// form, whole, rather than as the nearest value that fits, so whoever reads it can tell it from
// a number that does fit.
void keepWideIntegersAsText(tovik::PropertyListObject& object) {
    using Kind = tovik::PropertyListObject::Kind;
    switch (object.kind()) {
        case Kind::Integer: {
            const int64_t number = object.integerValue();
            if (number < INT_MIN || number > INT_MAX) object = tovik::PropertyListObject::string(std::to_string(number));
            break;
        }
        case Kind::Dictionary:
            for (auto& entry : object.entries()) keepWideIntegersAsText(entry.second);
            break;
        case Kind::Array:
            for (auto& item : object.items()) keepWideIntegersAsText(item);
            break;
        default:
            break;
    }
}

tovik::ValueMap valuesOf(tovik::PropertyListObject::Dictionary entries) {
    tovik::PropertyListObject root = tovik::PropertyListObject::dictionary(std::move(entries));
    keepWideIntegersAsText(root);
    return tovik::FileUtilsApple::valueMapFromDictionary(root);
}

}  // namespace

Data::Data() : _root(tovik::ValueMap()) {}

Data::Data(const tovik::ValueMap& values) : _root(values) {}

Data::Data(const tovik::ValueMap& values, const std::string& path) : _path(path) {
    if (path.empty() || path[0] != '/') {
        // A name the file utilities resolve (among the resources): read-only application data,
        // never moved aside.
        tovik::FileUtils* files = tovik::FileUtils::getInstance();
        const bool found = files != nullptr && !path.empty() && files->isFileExist(path);
        _root = found ? tovik::Value(files->getValueMapFromFile(path)) : tovik::Value(values);
        _filePath = path;
        return;
    }
    _file = std::make_unique<tovik::KeptFile>(path);
    tovik::PropertyListObject::Dictionary stored;
    const tovik::KeptFile::Outcome outcome = _file->loadDictionary(stored);
    _filePath = _file->file();
    _damaged = outcome == tovik::KeptFile::Outcome::KeptAside || outcome == tovik::KeptFile::Outcome::Damaged;
    _root = outcome == tovik::KeptFile::Outcome::Loaded ? tovik::Value(valuesOf(std::move(stored)))
                                                        : tovik::Value(values);
}

Data::~Data() = default;

bool Data::save() {
    if (_path.empty()) return false;
    if (!_file) return save(_path);
    return _file->saveDictionary(tovik::FileUtilsApple::dictionaryFromValueMap(_root.asValueMap()).entries());
}

bool Data::save(const std::string& path) {
    if (path.empty()) return false;
    if (_file && (path == _path || path == _filePath)) return save();
    return tovik::KeptFile(path).saveDictionary(
        tovik::FileUtilsApple::dictionaryFromValueMap(_root.asValueMap()).entries());
}

const std::string& Data::getKeptAsidePath() const {
    static const std::string kNone;
    return _file ? _file->keptAsidePath() : kNone;
}

tovik::Value Data::readStored(const std::string& key) const {
    if (_filePath.empty() || _filePath[0] != '/') return tovik::Value();
    tovik::PropertyListObject root;
    if (!tovik::PropertyList::readFile(_filePath, root) || root.kind() != tovik::PropertyListObject::Kind::Dictionary) {
        return tovik::Value();
    }
    const tovik::Value stored(valuesOf(std::move(root.entries())));
    return ValueGetter::get(stored, key);
}

bool Data::set(const std::string& key, const tovik::Value& value) { return ValueSetter::set(_root, key, value); }

const tovik::Value& Data::get(const std::string& key) { return ValueGetter::get(_root, key); }

void Data::clear(const std::string& key) { ValueSetter::clear(_root, key); }

int Data::getInt(const std::string& key) { return ValueGetter::getInt(_root, key); }

long Data::getLong(const std::string& key) { return ValueGetter::getLong(_root, key); }

std::string Data::getString(const std::string& key) { return ValueGetter::getString(_root, key); }

bool Data::getBool(const std::string& key) { return ValueGetter::getBool(_root, key); }

bool Data::set(const std::string& key, int value) { return ValueSetter::set(_root, key, value); }

bool Data::set(const std::string& key, long value) { return ValueSetter::set(_root, key, value); }

bool Data::set(const std::string& key, bool value) { return ValueSetter::set(_root, key, value); }

bool Data::set(const std::string& key, const std::string& value) { return ValueSetter::set(_root, key, value); }

bool Data::set(const std::string& key, const char* value) { return ValueSetter::set(_root, key, value); }

}  // namespace data
}  // namespace zamber
