#pragma once
// A tagged variant for data read from and written to property lists, the configuration table and
// the game's data store: a number, a boolean, a string, or a container of further values.
//
// A value owns what it holds. Numbers and booleans live inline; a string or container is
// allocated separately and freed when the value is cleared, reassigned or destroyed, so copying
// a container value copies the whole tree. Values are not reference counted and belong to one
// thread at a time.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace tovik {

class Value;

using ValueVector = std::vector<Value>;
using ValueMap = std::unordered_map<std::string, Value>;
using ValueMapIntKey = std::unordered_map<int, Value>;

// Shared empty results for lookups and reads that find nothing.
extern const ValueVector ValueVectorNull;
extern const ValueMap ValueMapNull;
extern const ValueMapIntKey ValueMapIntKeyNull;
extern const std::string STD_STRING_EMPTY;

class Value {
public:
    enum class Type : uint32_t {
        NONE = 0,
        BYTE = 1,
        INTEGER = 2,
        FLOAT = 3,
        DOUBLE = 4,
        BOOLEAN = 5,
        STRING = 6,
        VECTOR = 7,
        MAP = 8,
        INT_KEY_MAP = 9,
    };

    static const Value Null;

    Value() = default;
    explicit Value(unsigned char v);
    explicit Value(int v);
    explicit Value(float v);
    explicit Value(double v);
    explicit Value(bool v);
    // A null pointer gives an empty string, not a value of type NONE.
    explicit Value(const char* v);
    explicit Value(const std::string& v);
    explicit Value(const ValueVector& v);
    explicit Value(ValueVector&& v);
    explicit Value(const ValueMap& v);
    explicit Value(ValueMap&& v);
    explicit Value(const ValueMapIntKey& v);
    explicit Value(ValueMapIntKey&& v);

    Value(const Value& other);
    // Leaves other of type NONE.
    Value(Value&& other) noexcept;
    ~Value();

    Value& operator=(const Value& other);
    // Leaves other of type NONE (unless it is this very value).
    Value& operator=(Value&& other) noexcept;
    Value& operator=(const char* v);
    Value& operator=(const std::string& v);
    Value& operator=(const ValueVector& v);
    Value& operator=(ValueVector&& v);
    Value& operator=(const ValueMap& v);
    Value& operator=(ValueMap&& v);
    Value& operator=(const ValueMapIntKey& v);
    Value& operator=(ValueMapIntKey&& v);

    // Switches to the given type with an empty or zero content; nothing when the type is the same.
    void reset(Type type);
    // Frees any owned string or container; the type becomes NONE.
    void clear();

    Type getType() const { return _type; }

    // Conversions never fail: a type that cannot be read as the target gives 0, false or "".
    int asInt() const;
    float asFloat() const;
    double asDouble() const;
    bool asBool() const;
    std::string asString() const;

    // The held container. Only valid on a value of that type.
    ValueVector& asValueVector();
    const ValueVector& asValueVector() const;
    ValueMap& asValueMap();
    const ValueMap& asValueMap() const;
    ValueMapIntKey& asIntKeyMap();
    const ValueMapIntKey& asIntKeyMap() const;

    // A printable text of the whole value: a newline, then the value at depth 0, containers
    // indented with one tab per level.
    std::string getDescription() const;

private:
    void describe(std::string& out, int depth) const;
    // Hands over the payload to *this, which must be of type NONE; other becomes NONE.
    void takePayload(Value& other) noexcept;

    union Field {
        unsigned char byteVal;
        int intVal;
        float floatVal;
        double doubleVal;
        bool boolVal;
        std::string* strVal;
        ValueVector* vectorVal;
        ValueMap* mapVal;
        ValueMapIntKey* intKeyMapVal;
    };

    Field _field{};
    Type _type = Type::NONE;
};

}  // namespace tovik
