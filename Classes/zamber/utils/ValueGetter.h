#pragma once
// Reading nested values by key path. A path is cut at every "/" into keys (empty keys kept, so
// "a//b" steps through the key "" and the empty path is the one key ""); each key is looked up
// in the map reached so far. A missing key, or a step through anything that is not a map, finds
// nothing: the lookup returns NonConstNull and the typed reads 0, false or "".

#include <string>
#include <vector>

#include "tovik/base/Value.h"

namespace zamber {
namespace utils {

class ValueGetter {
public:
    // The one value of type none that every failed lookup returns. It is shared, so lookups
    // hand out read-only references.
    static const tovik::Value NonConstNull;

    static const tovik::Value& get(const tovik::Value& root, const std::string& path);
    // An empty key list gives root itself.
    static const tovik::Value& get(const tovik::Value& root, const std::vector<std::string>& keys);

    static bool getBool(const tovik::Value& root, const std::string& path);
    static int getInt(const tovik::Value& root, const std::string& path);
    // The value's text read as a decimal number, the way longs are stored: integers and numeric
    // texts read back, a fraction is cut, text not starting with a number reads 0, and numbers
    // beyond the range of long read as its nearest limit.
    static long getLong(const tovik::Value& root, const std::string& path);
    static std::string getString(const tovik::Value& root, const std::string& path);
};

}  // namespace utils
}  // namespace zamber
