/*
 * Walks a Value tree one map key at a time. The path overload splits at "/" and hands the keys to
 * the key-list lookup, which the typed readers call before converting. Every failure yields the
 * shared NonConstNull, so a reference is always returned.
 */
#include "zamber/utils/ValueGetter.h"

#include <cstdlib>

#include "zamber/utils/StringUtils.h"

namespace zamber {
namespace utils {

const tovik::Value ValueGetter::NonConstNull;

const tovik::Value& ValueGetter::get(const tovik::Value& root, const std::string& path) {
    return get(root, StringUtils::split(path, "/"));
}

const tovik::Value& ValueGetter::get(const tovik::Value& root, const std::vector<std::string>& keys) {
    const tovik::Value* current = &root;
    for (const std::string& key : keys) {
        // Checked first, because only a map can hold the next key.
        if (current->getType() != tovik::Value::Type::MAP) return NonConstNull;
        const tovik::ValueMap& map = current->asValueMap();
        const auto entry = map.find(key);
        if (entry == map.end()) return NonConstNull;
        current = &entry->second;
    }
    return *current;
}

bool ValueGetter::getBool(const tovik::Value& root, const std::string& path) { return get(root, path).asBool(); }

int ValueGetter::getInt(const tovik::Value& root, const std::string& path) { return get(root, path).asInt(); }

long ValueGetter::getLong(const tovik::Value& root, const std::string& path) {
    // Reads through asString so that longs stored as text by ValueSetter come back; base 10 reads
    // "010" as ten, not as octal.
    return std::strtol(get(root, path).asString().c_str(), nullptr, 10);
}

std::string ValueGetter::getString(const tovik::Value& root, const std::string& path) {
    return get(root, path).asString();
}

}  // namespace utils
}  // namespace zamber
