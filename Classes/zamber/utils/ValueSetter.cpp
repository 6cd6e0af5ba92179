/*
 * Writes into a Value tree by "/" path. set walks every key but the last, creating empty maps
 * where keys are missing, then assigns into the final map. clear walks the same way without
 * creating anything and erases the last key. The typed set overloads wrap their argument in a
 * Value and defer to the Value overload, longs going in as decimal text.
 */
#include "zamber/utils/ValueSetter.h"

#include <utility>
#include <vector>

#include "zamber/utils/StringUtils.h"

namespace zamber {
namespace utils {

bool ValueSetter::set(tovik::Value& root, const std::string& path, const tovik::Value& value) {
    // Taken first: value may live inside the entry that is about to be replaced.
    tovik::Value copy(value);
    const std::vector<std::string> keys = StringUtils::split(path, "/");

    tovik::Value* current = &root;
    // Stops before the last key, which always exists because split returns at least one piece:
    // "a/b/c" walks a and b and stores under c.
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        if (current->getType() != tovik::Value::Type::MAP) return false;
        tovik::ValueMap& map = current->asValueMap();
        auto entry = map.find(keys[i]);
        // A missing intermediate key gets a new empty map, so setting "a/b" on an empty map root
        // yields {a: {b: value}}.
        if (entry == map.end()) entry = map.emplace(keys[i], tovik::Value(tovik::ValueMap())).first;
        current = &entry->second;
    }
    if (current->getType() != tovik::Value::Type::MAP) return false;
    // operator[] inserts the key when it is absent, or replaces what it held.
    current->asValueMap()[keys.back()] = std::move(copy);
    return true;
}

bool ValueSetter::set(tovik::Value& root, const std::string& path, int value) {
    return set(root, path, tovik::Value(value));
}

bool ValueSetter::set(tovik::Value& root, const std::string& path, long value) {
    return set(root, path, tovik::Value(StringUtils::toString(value)));
}

bool ValueSetter::set(tovik::Value& root, const std::string& path, bool value) {
    return set(root, path, tovik::Value(value));
}

bool ValueSetter::set(tovik::Value& root, const std::string& path, const std::string& value) {
    return set(root, path, tovik::Value(value));
}

bool ValueSetter::set(tovik::Value& root, const std::string& path, const char* value) {
    return set(root, path, tovik::Value(value));
}

void ValueSetter::clear(tovik::Value& root, const std::string& path) {
    const std::vector<std::string> keys = StringUtils::split(path, "/");

    tovik::Value* parent = &root;
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        if (parent->getType() != tovik::Value::Type::MAP) return;
        tovik::ValueMap& map = parent->asValueMap();
        const auto entry = map.find(keys[i]);
        if (entry == map.end()) return;
        parent = &entry->second;
    }
    if (parent->getType() != tovik::Value::Type::MAP) return;
    parent->asValueMap().erase(keys.back());
}

}  // namespace utils
}  // namespace zamber
