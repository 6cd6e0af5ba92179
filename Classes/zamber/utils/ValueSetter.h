#pragma once
// Writing nested values by key path (cut into keys as ValueGetter does). Setting creates every
// missing map on the way and replaces whatever the last key held. Nothing stored is ever thrown
// away to make room for a path: when root, or a step before the last key, holds something other
// than a map, the set is refused and returns false.
//
// Longs are stored as their decimal text, never as integer values.

#include <string>

#include "tovik/base/Value.h"

namespace zamber {
namespace utils {

class ValueSetter {
public:
    // value may be a part of root itself: it is copied before root changes.
    static bool set(tovik::Value& root, const std::string& path, const tovik::Value& value);
    static bool set(tovik::Value& root, const std::string& path, int value);
    static bool set(tovik::Value& root, const std::string& path, long value);
    static bool set(tovik::Value& root, const std::string& path, bool value);
    static bool set(tovik::Value& root, const std::string& path, const std::string& value);
    // A text literal is a string, not the boolean its pointer would otherwise convert to.
    static bool set(tovik::Value& root, const std::string& path, const char* value);

    // Removes the last key of the path from the map that holds it; does nothing when that map
    // or the key is missing. Maps left empty stay in place.
    static void clear(tovik::Value& root, const std::string& path);
};

}  // namespace utils
}  // namespace zamber
