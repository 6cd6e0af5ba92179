#pragma once
// One object of a property list as the platform reads and writes it: text, a boolean, an
// integer, a real (with the type code of the number it came from), a date, data, an array or a
// dictionary. The engine converts these into its own values (FileUtilsApple); the platform's user
// defaults keep them as they are. An object owns its whole tree; copies are deep.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tovik {

class PropertyListObject {
public:
    enum class Kind { String, Boolean, Integer, Real, Date, Data, Array, Dictionary };
    using Array = std::vector<PropertyListObject>;
    // Keys in sorted order: that is the order in which a dictionary is written.
    using Dictionary = std::map<std::string, PropertyListObject>;

    PropertyListObject() = default;  // an empty string

    static PropertyListObject string(std::string text);
    static PropertyListObject boolean(bool value);
    static PropertyListObject integer(int64_t value);
    // An integer beyond the 64-bit range, as a file holds it: its value is the nearest 64-bit one,
    // and its decimal digits ("-" first for a negative one) are kept, so that it is written back
    // as it was read.
    static PropertyListObject integer(int64_t nearest, std::string digits);
    // typeCode: 'd' for a number made from a double, 'f' for one made from a float.
    static PropertyListObject real(double value, char typeCode = 'd');
    // The date as written in the file (ISO 8601 text).
    static PropertyListObject date(std::string text);
    // The data element's text as written (base64); nothing in the program decodes it.
    static PropertyListObject data(std::string text);
    static PropertyListObject array(Array items = {});
    static PropertyListObject dictionary(Dictionary entries = {});

    Kind kind() const { return _kind; }
    bool isNumber() const { return _kind == Kind::Boolean || _kind == Kind::Integer || _kind == Kind::Real; }

    // The text of a string, date or data object; the digits of an integer beyond the 64-bit range
    // (empty for any other integer).
    const std::string& text() const { return _text; }
    bool booleanValue() const { return _boolean; }
    int64_t integerValue() const { return _integer; }
    double realValue() const { return _real; }
    // 'c' for a boolean, 'q' for an integer, 'd' or 'f' for a real; 0 for anything else.
    char typeCode() const;

    const Array& items() const { return _items; }
    Array& items() { return _items; }
    const Dictionary& entries() const { return _entries; }
    Dictionary& entries() { return _entries; }
    // The entry under key, or null (also on anything that is not a dictionary).
    const PropertyListObject* find(const std::string& key) const;

    // The object read as a boolean: a number is true when not zero; a string is true when,
    // after leading white space, an optional sign and leading zeros, it starts with "Y", "y",
    // "T", "t" or a digit 1 to 9; anything else is false.
    bool boolValue() const;

    bool operator==(const PropertyListObject& other) const;
    bool operator!=(const PropertyListObject& other) const { return !(*this == other); }

private:
    Kind _kind = Kind::String;
    bool _boolean = false;
    char _realTypeCode = 'd';
    int64_t _integer = 0;
    double _real = 0.0;
    std::string _text;
    Array _items;
    Dictionary _entries;
};

}  // namespace tovik
