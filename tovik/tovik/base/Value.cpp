/*
 * Implements the owning tagged variant: constructors and assignments allocate a fresh string or
 * container for the heap types, and clear frees the one allocation the tag names, keeping tag and
 * payload in step. Every assignment builds or detaches the new content before the old is freed, so
 * a value can take an element of its own container. The conversions switch on the tag, reading
 * text through strtol and utils::atof and writing numbers in fixed notation, while describe walks
 * containers recursively with one tab per level.
 */
#include "tovik/base/Value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <utility>

#include "tovik/base/Utils.h"

namespace tovik {

// Defined at namespace scope with static storage, so references to these empty results stay valid
// for the whole program.
const Value Value::Null;
const ValueVector ValueVectorNull;
const ValueMap ValueMapNull;
const ValueMapIntKey ValueMapIntKeyNull;
const std::string STD_STRING_EMPTY;

namespace {

// Truncates toward zero like a cast, but saturates instead of overflowing and reads NaN as 0.
int truncateToInt(double v) {
    // NaN compares false with everything, so it must be caught before the range checks or it would
    // reach the cast.
    if (std::isnan(v)) {
        return 0;
    }
    // INT_MAX and INT_MIN are exact in a double, so 3e9 gives 2147483647 instead of an undefined
    // cast.
    if (v >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (v <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    // Within range the cast drops the fraction: -2.9 gives -2.
    return static_cast<int>(v);
}

// The leading decimal integer of the text, as atoi reads it, clamped to the int range.
int leadingInt(const std::string& text) {
    // strtol skips leading white space and stops at the first non-digit, so " 42px" gives 42 and
    // "abc" gives 0; the clamp matters where long is wider than int.
    long v = std::strtol(text.c_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

std::string fixedNotation(double v, int decimals) {
    // A first call with no buffer only measures: 1.5 with 7 decimals gives 9, the length of
    // "1.5000000".
    int length = std::snprintf(nullptr, 0, "%.*f", decimals, v);
    // A negative count means snprintf failed, and the result is then empty.
    if (length <= 0) {
        return std::string();
    }
    std::string text(static_cast<size_t>(length), '\0');
    // The size passed counts the terminating zero, which lands in the std::string's own terminator
    // slot.
    std::snprintf(&text[0], text.size() + 1, "%.*f", decimals, v);
    return text;
}

}  // namespace

Value::Value(unsigned char v) : _type(Type::BYTE) { _field.byteVal = v; }
Value::Value(int v) : _type(Type::INTEGER) { _field.intVal = v; }
Value::Value(float v) : _type(Type::FLOAT) { _field.floatVal = v; }
Value::Value(double v) : _type(Type::DOUBLE) { _field.doubleVal = v; }
Value::Value(bool v) : _type(Type::BOOLEAN) { _field.boolVal = v; }

Value::Value(const char* v) : _type(Type::STRING) { _field.strVal = new std::string(v ? v : ""); }
Value::Value(const std::string& v) : _type(Type::STRING) { _field.strVal = new std::string(v); }

Value::Value(const ValueVector& v) : _type(Type::VECTOR) { _field.vectorVal = new ValueVector(v); }
Value::Value(ValueVector&& v) : _type(Type::VECTOR) {
    _field.vectorVal = new ValueVector(std::move(v));
}

Value::Value(const ValueMap& v) : _type(Type::MAP) { _field.mapVal = new ValueMap(v); }
Value::Value(ValueMap&& v) : _type(Type::MAP) { _field.mapVal = new ValueMap(std::move(v)); }

Value::Value(const ValueMapIntKey& v) : _type(Type::INT_KEY_MAP) {
    _field.intKeyMapVal = new ValueMapIntKey(v);
}
Value::Value(ValueMapIntKey&& v) : _type(Type::INT_KEY_MAP) {
    _field.intKeyMapVal = new ValueMapIntKey(std::move(v));
}

// Heap payloads are deep-copied, so the two values never share a string or container; a nested map
// or vector copies each inner value through this same constructor.
Value::Value(const Value& other) : _type(other._type) {
    switch (other._type) {
        case Type::STRING:
            _field.strVal = new std::string(*other._field.strVal);
            break;
        case Type::VECTOR:
            _field.vectorVal = new ValueVector(*other._field.vectorVal);
            break;
        case Type::MAP:
            _field.mapVal = new ValueMap(*other._field.mapVal);
            break;
        case Type::INT_KEY_MAP:
            _field.intKeyMapVal = new ValueMapIntKey(*other._field.intKeyMapVal);
            break;
        default:
            _field = other._field;  // numbers and booleans are inline
            break;
    }
}

// The member initialisers have already made this value NONE with a zeroed field, which takePayload
// requires.
Value::Value(Value&& other) noexcept { takePayload(other); }

Value::~Value() { clear(); }

void Value::takePayload(Value& other) noexcept {
    // The bitwise union copy moves ownership of any pointer; zeroing other afterwards keeps its
    // destructor from freeing the same allocation.
    _field = other._field;
    _type = other._type;
    other._field = Field{};
    other._type = Type::NONE;
}

Value& Value::operator=(const Value& other) {
    if (this != &other) {
        // Copy before clearing: other may live inside the container this value is about to free.
        Value copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this != &other) {
        // Detach other's payload first, for the same reason as above.
        Value taken;
        // For example, v = std::move(v.asValueVector()[0]) moves the element out before clear
        // destroys the vector that held it.
        taken.takePayload(other);
        clear();
        takePayload(taken);
    }
    return *this;
}

// Routed through the std::string overload; a null pointer stores an empty string, as the
// constructor does.
Value& Value::operator=(const char* v) { return *this = std::string(v ? v : ""); }

Value& Value::operator=(const std::string& v) {
    // Copied before reset, which may free a container that v lives in.
    std::string copy(v);
    // When the value already holds a string, reset keeps that allocation and only its text is
    // replaced.
    reset(Type::STRING);
    *_field.strVal = std::move(copy);
    return *this;
}

// The temporary copy exists before any old content is freed, then goes through the move overload.
Value& Value::operator=(const ValueVector& v) { return *this = ValueVector(v); }
Value& Value::operator=(ValueVector&& v) {
    // Taken into a local before reset, since v may be a container nested inside this value.
    ValueVector taken(std::move(v));
    reset(Type::VECTOR);
    *_field.vectorVal = std::move(taken);
    return *this;
}

Value& Value::operator=(const ValueMap& v) { return *this = ValueMap(v); }
Value& Value::operator=(ValueMap&& v) {
    ValueMap taken(std::move(v));
    reset(Type::MAP);
    *_field.mapVal = std::move(taken);
    return *this;
}

Value& Value::operator=(const ValueMapIntKey& v) { return *this = ValueMapIntKey(v); }
Value& Value::operator=(ValueMapIntKey&& v) {
    ValueMapIntKey taken(std::move(v));
    reset(Type::INT_KEY_MAP);
    *_field.intKeyMapVal = std::move(taken);
    return *this;
}

void Value::reset(Type type) {
    if (_type == type) {
        return;
    }
    clear();
    switch (type) {
        case Type::STRING:
            _field.strVal = new std::string();
            break;
        case Type::VECTOR:
            _field.vectorVal = new ValueVector();
            break;
        case Type::MAP:
            _field.mapVal = new ValueMap();
            break;
        case Type::INT_KEY_MAP:
            _field.intKeyMapVal = new ValueMapIntKey();
            break;
        // Inline types keep the zeroed field clear left, so after reset(Type::INTEGER) asInt gives
        // 0.
        default:
            break;
    }
    // The tag is set only after the allocation; if new throws, clear has already left the value
    // NONE.
    _type = type;
}

void Value::clear() {
    switch (_type) {
        case Type::STRING:
            delete _field.strVal;
            break;
        case Type::VECTOR:
            delete _field.vectorVal;
            break;
        case Type::MAP:
            delete _field.mapVal;
            break;
        case Type::INT_KEY_MAP:
            delete _field.intKeyMapVal;
            break;
        default:
            break;
    }
    // With field and tag zeroed, a later clear or the destructor finds nothing to delete a second
    // time.
    _field = Field{};
    _type = Type::NONE;
}

int Value::asInt() const {
    switch (_type) {
        case Type::BYTE:
            // An unsigned char widens to 0 through 255.
            return _field.byteVal;
        case Type::INTEGER:
            return _field.intVal;
        case Type::FLOAT:
            // The float widens to double exactly before truncation: 2.75f gives 2 and 1e10f
            // saturates to INT_MAX.
            return truncateToInt(_field.floatVal);
        case Type::DOUBLE:
            return truncateToInt(_field.doubleVal);
        case Type::BOOLEAN:
            return _field.boolVal ? 1 : 0;
        case Type::STRING:
            return leadingInt(*_field.strVal);
        default:
            return 0;
    }
}

float Value::asFloat() const {
    switch (_type) {
        case Type::FLOAT:
            return _field.floatVal;
        case Type::STRING:
            return static_cast<float>(utils::atof(_field.strVal->c_str()));
        default:
            // Every other type, NONE and the containers included, goes through asDouble and is
            // narrowed to float.
            return static_cast<float>(asDouble());
    }
}

double Value::asDouble() const {
    switch (_type) {
        case Type::BYTE:
            return _field.byteVal;
        case Type::INTEGER:
            return _field.intVal;
        case Type::FLOAT:
            return _field.floatVal;
        case Type::DOUBLE:
            return _field.doubleVal;
        case Type::BOOLEAN:
            return _field.boolVal ? 1.0 : 0.0;
        case Type::STRING:
            // utils::atof keeps at most 7 decimals, so "3.14159265" reads as 3.1415926.
            return utils::atof(_field.strVal->c_str());
        default:
            return 0.0;
    }
}

bool Value::asBool() const {
    switch (_type) {
        case Type::BYTE:
            return _field.byteVal != 0;
        case Type::INTEGER:
            return _field.intVal != 0;
        case Type::FLOAT:
            return _field.floatVal != 0.0f;
        case Type::DOUBLE:
            return _field.doubleVal != 0.0;
        case Type::BOOLEAN:
            return _field.boolVal;
        case Type::STRING:
            // Only the exact texts "0" and "false" are false; "", "no" and "0.0" all read as true.
            return !(*_field.strVal == "0" || *_field.strVal == "false");
        default:
            return false;
    }
}

std::string Value::asString() const {
    switch (_type) {
        case Type::BYTE:
            // A byte becomes the single character with that code, not its decimal digits: 65 gives
            // "A".
            return std::string(1, static_cast<char>(_field.byteVal));
        case Type::INTEGER:
            return std::to_string(_field.intVal);
        case Type::FLOAT:
            // Fixed notation with 7 decimals for float and 16 for double: 0.5f gives "0.5000000",
            // 2.0 gives "2.0000000000000000".
            return fixedNotation(_field.floatVal, 7);
        case Type::DOUBLE:
            return fixedNotation(_field.doubleVal, 16);
        case Type::BOOLEAN:
            return _field.boolVal ? "true" : "false";
        case Type::STRING:
            return *_field.strVal;
        default:
            return std::string();
    }
}

ValueVector& Value::asValueVector() { return *_field.vectorVal; }
const ValueVector& Value::asValueVector() const { return *_field.vectorVal; }
ValueMap& Value::asValueMap() { return *_field.mapVal; }
const ValueMap& Value::asValueMap() const { return *_field.mapVal; }
ValueMapIntKey& Value::asIntKeyMap() { return *_field.intKeyMapVal; }
const ValueMapIntKey& Value::asIntKeyMap() const { return *_field.intKeyMapVal; }

std::string Value::getDescription() const {
    std::string out("\n");
    describe(out, 0);
    return out;
}

// Example: a vector holding Value(1) gives "\n[\n\t0: 1\n]\n" through getDescription, the first
// newline coming from there.
void Value::describe(std::string& out, int depth) const {
    const std::string indent(static_cast<size_t>(depth), '\t');
    const std::string childIndent(static_cast<size_t>(depth) + 1, '\t');

    auto open = [&](const char* bracket) {
        // A nested container starts on a new line after its "label: " prefix; at depth 0
        // getDescription has already written the leading newline.
        if (depth > 0) {
            out += '\n';
        }
        out += indent;
        out += bracket;
        out += '\n';
    };
    auto entry = [&](const std::string& label, const Value& child) {
        out += childIndent;
        out += label;
        out += ": ";
        // The child writes its own text and trailing newline, so a scalar entry comes out as
        // "label: text" on one line.
        child.describe(out, depth + 1);
    };
    auto close = [&](const char* bracket) {
        out += indent;
        out += bracket;
        out += '\n';
    };

    switch (_type) {
        case Type::VECTOR: {
            open("[");
            int index = 0;
            for (const Value& child : *_field.vectorVal) {
                // Vector entries are labelled by position, counting from 0.
                entry(std::to_string(index++), child);
            }
            close("]");
            break;
        }
        case Type::MAP:
            open("{");
            // Entries follow unordered_map iteration order, so the printed order of keys is not
            // fixed.
            for (const auto& [key, child] : *_field.mapVal) {
                entry(key, child);
            }
            close("}");
            break;
        case Type::INT_KEY_MAP:
            open("{");
            for (const auto& [key, child] : *_field.intKeyMapVal) {
                entry(std::to_string(key), child);
            }
            close("}");
            break;
        default:
            // Scalars print through asString, and NONE gives an empty line.
            out += asString();
            out += '\n';
            break;
    }
}

}  // namespace tovik
