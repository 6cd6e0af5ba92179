/*
 * Converts between property-list object trees and the engine's Value trees or lists of strings.
 * Going to Value, dictionaries and arrays recurse through convertToValue, strings keep their text,
 * booleans and numbers become their printed text, and any other kind is logged and left out. Going
 * back, vectors and maps recurse through convertToObject, and every other value becomes a string
 * object made from asString, so numbers come back as strings.
 */
#include "zamber/utils/Helper.h"

#include <cinttypes>
#include <cstdio>
#include <utility>

#include "tovik/platform/linux/PlatformLog.h"

namespace zamber {
namespace ios {

namespace {

using Kind = tovik::PropertyListObject::Kind;

// The class an unsupported object is reported as.
const char* className(const tovik::PropertyListObject& object) {
    // Only dates and data get their own names; every other kind is reported under the general
    // name.
    switch (object.kind()) {
        case Kind::Date:
            return "PropertyListDate";
        case Kind::Data:
            return "PropertyListData";
        default:
            return "PropertyListObject";
    }
}

void logUnsupported(const char* function, const tovik::PropertyListObject& object) {
    tovik::platformLog("%s - Non supported type %s", function, className(object));
}

// A number's text as the platform's numbers print themselves: booleans as 1 and 0, integers in
// full, doubles with 16 significant digits and floats with 7.
std::string numberText(const tovik::PropertyListObject& number) {
    char text[64];
    switch (number.kind()) {
        case Kind::Boolean:
            return number.booleanValue() ? "1" : "0";
        case Kind::Integer:
            std::snprintf(text, sizeof text, "%" PRId64, number.integerValue());
            return text;
        default:
            // Reals print with %.16g, or with %.7g when their type code is 'f': one third gives
            // 0.3333333333333333 as a double and 0.3333333 as a float.
            std::snprintf(text, sizeof text, number.typeCode() == 'f' ? "%.7g" : "%.16g", number.realValue());
            return text;
    }
}

// The engine value of one platform object; false for the kinds that have none.
bool convertToValue(const tovik::PropertyListObject& object, tovik::Value& value, const char* function) {
    switch (object.kind()) {
        case Kind::Dictionary: {
            tovik::ValueMap map;
            // Nested containers recurse through the public helpers, which log unsupported entries
            // under their own function names rather than the caller's.
            Helper::nsDictionary2ValueMap(object, map);
            value = std::move(map);
            return true;
        }
        case Kind::Array: {
            tovik::ValueVector vector;
            Helper::nsArray2ValueVector(object, vector);
            value = std::move(vector);
            return true;
        }
        case Kind::String:
            value = object.text();
            return true;
        case Kind::Boolean:
        case Kind::Integer:
        case Kind::Real:
            value = numberText(object);
            return true;
        default:
            logUnsupported(function, object);
            return false;
    }
}

tovik::PropertyListObject convertToObject(const tovik::Value& value) {
    switch (value.getType()) {
        case tovik::Value::Type::VECTOR:
            return Helper::valueVector2nsArray(value.asValueVector());
        case tovik::Value::Type::MAP:
            return Helper::valueMap2nsDictionary(value.asValueMap());
        default:
            // Anything that is not a container, numbers and booleans included, becomes a string
            // through asString.
            return tovik::PropertyListObject::string(value.asString());
    }
}

}  // namespace

std::string Helper::nsString2cString(const tovik::PropertyListObject& string) {
    // A non-string object gives an empty string, the same result as an empty string object.
    return string.kind() == Kind::String ? string.text() : std::string();
}

std::list<std::string> Helper::nsArray2cList(const tovik::PropertyListObject& array) {
    std::list<std::string> list;
    // A non-array gives an empty list; non-string items are logged and skipped, so the list can be
    // shorter than the array.
    if (array.kind() != Kind::Array) return list;
    for (const tovik::PropertyListObject& item : array.items()) {
        if (item.kind() == Kind::String) {
            list.push_back(item.text());
        } else {
            logUnsupported(__func__, item);
        }
    }
    return list;
}

tovik::PropertyListObject Helper::cList2nsArray(const std::list<std::string>& list) {
    tovik::PropertyListObject array = tovik::PropertyListObject::array();
    // Each text becomes a string object in list order; reserving first keeps the item vector from
    // growing more than once.
    array.items().reserve(list.size());
    for (const std::string& text : list) array.items().push_back(tovik::PropertyListObject::string(text));
    return array;
}

void Helper::nsDictionary2ValueMap(const tovik::PropertyListObject& dictionary, tovik::ValueMap& map) {
    // A non-dictionary leaves map untouched. Otherwise entries are added to what map already
    // holds, replacing values under the same key, and unsupported entries are skipped.
    if (dictionary.kind() != Kind::Dictionary) return;
    for (const auto& [key, object] : dictionary.entries()) {
        tovik::Value value;
        if (convertToValue(object, value, __func__)) map[key] = std::move(value);
    }
}

void Helper::nsArray2ValueVector(const tovik::PropertyListObject& array, tovik::ValueVector& vector) {
    // Like nsDictionary2ValueMap, this appends to vector rather than clearing it, and dropped
    // items make later items shift down.
    if (array.kind() != Kind::Array) return;
    for (const tovik::PropertyListObject& item : array.items()) {
        tovik::Value value;
        if (convertToValue(item, value, __func__)) vector.push_back(std::move(value));
    }
}

tovik::PropertyListObject Helper::valueMap2nsDictionary(const tovik::ValueMap& map) {
    tovik::PropertyListObject dictionary = tovik::PropertyListObject::dictionary();
    for (const auto& [key, value] : map) dictionary.entries()[key] = convertToObject(value);
    return dictionary;
}

tovik::PropertyListObject Helper::valueVector2nsArray(const tovik::ValueVector& vector) {
    tovik::PropertyListObject array = tovik::PropertyListObject::array();
    array.items().reserve(vector.size());
    for (const tovik::Value& value : vector) array.items().push_back(convertToObject(value));
    return array;
}

}  // namespace ios
}  // namespace zamber
