/*
 * Each factory builds a default object (an empty string), sets its kind and fills only the field
 * that kind uses, leaving the rest at their defaults. typeCode, find, boolValue and operator==
 * switch on that kind, so a field another kind would use is never read.
 */
#include "tovik/platform/linux/PropertyListObject.h"

#include <utility>

namespace tovik {

PropertyListObject PropertyListObject::string(std::string text) {
    PropertyListObject object;
    object._kind = Kind::String;
    object._text = std::move(text);
    return object;
}

PropertyListObject PropertyListObject::boolean(bool value) {
    PropertyListObject object;
    object._kind = Kind::Boolean;
    object._boolean = value;
    return object;
}

PropertyListObject PropertyListObject::integer(int64_t value) {
    PropertyListObject object;
    object._kind = Kind::Integer;
    object._integer = value;
    return object;
}

// The nearest value goes in _integer and the digits in _text. Equality compares both, so two
// objects with the same nearest value but different digits are not equal.
PropertyListObject PropertyListObject::integer(int64_t nearest, std::string digits) {
    PropertyListObject object = integer(nearest);
    object._text = std::move(digits);
    return object;
}

PropertyListObject PropertyListObject::real(double value, char typeCode) {
    PropertyListObject object;
    object._kind = Kind::Real;
    object._real = value;
    // Any code other than 'f' is stored as 'd'. For example, real(1.5, 'x') holds 'd'.
    object._realTypeCode = typeCode == 'f' ? 'f' : 'd';
    return object;
}

PropertyListObject PropertyListObject::date(std::string text) {
    PropertyListObject object;
    object._kind = Kind::Date;
    object._text = std::move(text);
    return object;
}

PropertyListObject PropertyListObject::data(std::string text) {
    PropertyListObject object;
    object._kind = Kind::Data;
    object._text = std::move(text);
    return object;
}

PropertyListObject PropertyListObject::array(Array items) {
    PropertyListObject object;
    object._kind = Kind::Array;
    object._items = std::move(items);
    return object;
}

PropertyListObject PropertyListObject::dictionary(Dictionary entries) {
    PropertyListObject object;
    object._kind = Kind::Dictionary;
    object._entries = std::move(entries);
    return object;
}

char PropertyListObject::typeCode() const {
    switch (_kind) {
        case Kind::Boolean: return 'c';
        case Kind::Integer: return 'q';
        case Kind::Real: return _realTypeCode;
        default: return 0;
    }
}

// The pointer refers to the entry inside _entries. It stays valid until that entry is erased or
// this object is destroyed.
const PropertyListObject* PropertyListObject::find(const std::string& key) const {
    if (_kind != Kind::Dictionary) return nullptr;
    const auto it = _entries.find(key);
    return it == _entries.end() ? nullptr : &it->second;
}

bool PropertyListObject::boolValue() const {
    switch (_kind) {
        case Kind::Boolean: return _boolean;
        case Kind::Integer: return _integer != 0;
        case Kind::Real: return _real != 0.0;
        case Kind::String: {
            // For example, "  -007x" skips two spaces, the sign and two zeros, stops at '7' and
            // gives true. "000" runs to the end and gives false. "+0.5" stops at '.' and gives
            // false.
            size_t i = 0;
            while (i < _text.size() && (_text[i] == ' ' || _text[i] == '\t' || _text[i] == '\n' || _text[i] == '\r')) ++i;
            if (i < _text.size() && (_text[i] == '+' || _text[i] == '-')) ++i;
            while (i < _text.size() && _text[i] == '0') ++i;
            if (i == _text.size()) return false;
            const char c = _text[i];
            return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
        }
        default: return false;
    }
}

bool PropertyListObject::operator==(const PropertyListObject& other) const {
    if (_kind != other._kind) return false;
    switch (_kind) {
        case Kind::String:
        case Kind::Date:
        case Kind::Data: return _text == other._text;
        case Kind::Boolean: return _boolean == other._boolean;
        case Kind::Integer: return _integer == other._integer && _text == other._text;
        // Reals compare with ==, so a real holding NaN never equals another real, not even itself.
        case Kind::Real: return _real == other._real && _realTypeCode == other._realTypeCode;
        case Kind::Array: return _items == other._items;
        case Kind::Dictionary: return _entries == other._entries;
    }
    // This line is reached only for a _kind value outside the listed enumerators.
    return false;
}

}  // namespace tovik
