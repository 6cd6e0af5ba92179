#pragma once
// Conversions between the platform's property-list objects (strings, numbers, arrays and
// dictionaries, PropertyListObject) and the engine's values, for the framework's platform parts.
//
// Platform to engine: dictionaries become maps and arrays vectors, level by level; strings stay
// strings and numbers become the text the platform gives them ("1" and "0" for booleans). Other
// objects (dates, data) are left out with the log line "%s - Non supported type %@".
// Engine to platform: maps become dictionaries and vectors arrays; every other value becomes the
// platform string of its text, so the leaves of a round trip are all strings.

#include <list>
#include <string>

#include "tovik/base/Value.h"
#include "tovik/platform/linux/PropertyListObject.h"

namespace zamber {
namespace ios {

class Helper {
public:
    // The text of a platform string; "" for anything else.
    static std::string nsString2cString(const tovik::PropertyListObject& string);
    // The text of every string element, in order; other elements are logged and left out.
    static std::list<std::string> nsArray2cList(const tovik::PropertyListObject& array);
    static tovik::PropertyListObject cList2nsArray(const std::list<std::string>& list);

    // Fill the given container: entries already in the map under the same key are replaced,
    // elements are appended to the vector. A platform object of another kind adds nothing.
    static void nsDictionary2ValueMap(const tovik::PropertyListObject& dictionary, tovik::ValueMap& map);
    static void nsArray2ValueVector(const tovik::PropertyListObject& array, tovik::ValueVector& vector);

    static tovik::PropertyListObject valueMap2nsDictionary(const tovik::ValueMap& map);
    static tovik::PropertyListObject valueVector2nsArray(const tovik::ValueVector& vector);
};

}  // namespace ios
}  // namespace zamber
