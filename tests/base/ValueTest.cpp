/*
 * Checks the tagged Value type: how each held type converts to int, double, float, bool and
 * string, how out-of-range numbers clamp, deep copy against move, assignment from a value's own
 * child, type switching through assignment and reset, the shared empty constants, and the indented
 * text of getDescription. Every test builds its own Values, so the tests share no state and can
 * run in any order.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <utility>

#include "tovik/base/Value.h"

namespace tovik {
namespace {

// Numbers stay inline: a numeric value is a payload of 8 bytes and a type tag, 16 bytes in all.
static_assert(sizeof(Value) == 16, "Value must stay two words");

// One expected row: the Value under test, the type tag it must report, and what each accessor must
// return. asFloat has no column of its own; it is checked against the double column narrowed to
// float.
struct ConversionCase {
    const char* name;
    Value value;
    Value::Type type;
    int asInt;
    double asDouble;
    bool asBool;
    std::string asString;
};

// One row per held type (and the string forms that matter): what every conversion gives.
TEST(ValueTest, ConversionTable) {
    // The rows fix these rules. Floats and doubles truncate toward zero, so 3.9f gives 3 and -3.9f
    // gives -3. Strings parse a leading number and stop at the first character that can't continue
    // it: "12abc" gives 12, and " -3.75" skips the space. Among strings only "0" and exact
    // lowercase "false" read as false, while the empty string reads true. Floats print with 7
    // decimals and doubles with 16, and "0.123456789" reads back as 0.1234567. Containers give 0,
    // false and "".
    const ConversionCase cases[] = {
        {"none", Value(), Value::Type::NONE, 0, 0.0, false, ""},
        {"byte", Value(static_cast<unsigned char>('A')), Value::Type::BYTE, 65, 65.0, true, "A"},
        {"byte 255", Value(static_cast<unsigned char>(255)), Value::Type::BYTE, 255, 255.0, true, "\xff"},
        {"byte 0", Value(static_cast<unsigned char>(0)), Value::Type::BYTE, 0, 0.0, false, std::string(1, '\0')},
        {"int -7", Value(-7), Value::Type::INTEGER, -7, -7.0, true, "-7"},
        {"int 0", Value(0), Value::Type::INTEGER, 0, 0.0, false, "0"},
        {"float 1.5", Value(1.5f), Value::Type::FLOAT, 1, 1.5, true, "1.5000000"},
        {"float 3.9", Value(3.9f), Value::Type::FLOAT, 3, double(3.9f), true, "3.9000001"},
        {"float -3.9", Value(-3.9f), Value::Type::FLOAT, -3, double(-3.9f), true, "-3.9000001"},
        {"float 0", Value(0.0f), Value::Type::FLOAT, 0, 0.0, false, "0.0000000"},
        {"double 60", Value(60.0), Value::Type::DOUBLE, 60, 60.0, true, "60.0000000000000000"},
        {"double -2.5", Value(-2.5), Value::Type::DOUBLE, -2, -2.5, true, "-2.5000000000000000"},
        {"true", Value(true), Value::Type::BOOLEAN, 1, 1.0, true, "true"},
        {"false", Value(false), Value::Type::BOOLEAN, 0, 0.0, false, "false"},
        {"string 12abc", Value("12abc"), Value::Type::STRING, 12, 12.0, true, "12abc"},
        {"string abc", Value("abc"), Value::Type::STRING, 0, 0.0, true, "abc"},
        {"string empty", Value(""), Value::Type::STRING, 0, 0.0, true, ""},
        {"string 0", Value("0"), Value::Type::STRING, 0, 0.0, false, "0"},
        {"string false", Value("false"), Value::Type::STRING, 0, 0.0, false, "false"},
        {"string FALSE", Value("FALSE"), Value::Type::STRING, 0, 0.0, true, "FALSE"},
        {"string no", Value("no"), Value::Type::STRING, 0, 0.0, true, "no"},
        {"string 1", Value("1"), Value::Type::STRING, 1, 1.0, true, "1"},
        {"string -3.75", Value(std::string(" -3.75")), Value::Type::STRING, -3, -3.75, true, " -3.75"},
        {"string decimals cut", Value("0.123456789"), Value::Type::STRING, 0, 0.1234567, true, "0.123456789"},
        {"null char pointer", Value(static_cast<const char*>(nullptr)), Value::Type::STRING, 0, 0.0, true, ""},
        {"vector", Value(ValueVector{Value(1)}), Value::Type::VECTOR, 0, 0.0, false, ""},
        {"map", Value(ValueMap{{"a", Value(1)}}), Value::Type::MAP, 0, 0.0, false, ""},
        {"int-key map", Value(ValueMapIntKey{{1, Value(1)}}), Value::Type::INT_KEY_MAP, 0, 0.0, false, ""},
    };
    // A single loop covers every row, so SCOPED_TRACE labels each failure with the row's name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.getType(), c.type);
        EXPECT_EQ(c.value.asInt(), c.asInt);
        EXPECT_DOUBLE_EQ(c.value.asDouble(), c.asDouble);
        EXPECT_FLOAT_EQ(c.value.asFloat(), static_cast<float>(c.asDouble));
        EXPECT_EQ(c.value.asBool(), c.asBool);
        EXPECT_EQ(c.value.asString(), c.asString);
    }
}

// Values beyond int range clamp rather than wrap, whether they come from a double, a float or a
// parsed string. Eleven digits exceed the ten of INT_MAX, so "99999999999" gives INT_MAX; NaN
// gives 0.
TEST(ValueTest, OutOfRangeNumbersSaturateInsteadOfOverflowing) {
    EXPECT_EQ(Value(1e20).asInt(), INT_MAX);
    EXPECT_EQ(Value(-1e20f).asInt(), INT_MIN);
    EXPECT_EQ(Value(std::nan("")).asInt(), 0);
    EXPECT_EQ(Value("99999999999").asInt(), INT_MAX);
    EXPECT_EQ(Value("-99999999999").asInt(), INT_MIN);
}

// The copy is deep: pushing into the copy's nested vector and adding a key leave the original with
// one key and a two-element vector. Moving passes the three-element vector on and resets the
// source to NONE, by construction and by assignment alike. Copy-assignment into an empty Value is
// deep as well.
TEST(ValueTest, MoveLeavesSourceNoneAndCopyIsIndependent) {
    Value original(ValueMap{{"k", Value(ValueVector{Value(1), Value("x")})}});
    Value copy(original);
    copy.asValueMap()["k"].asValueVector().push_back(Value(2));
    copy.asValueMap()["new"] = Value(true);
    EXPECT_EQ(original.asValueMap().size(), 1u);
    EXPECT_EQ(original.asValueMap().at("k").asValueVector().size(), 2u);

    Value moved(std::move(copy));
    EXPECT_EQ(copy.getType(), Value::Type::NONE);
    EXPECT_EQ(moved.asValueMap().at("k").asValueVector().size(), 3u);

    Value target(5);
    target = std::move(moved);
    EXPECT_EQ(moved.getType(), Value::Type::NONE);
    EXPECT_EQ(target.asValueMap().size(), 2u);

    Value assigned;
    assigned = original;
    assigned.asValueMap().clear();
    EXPECT_EQ(original.asValueMap().size(), 1u);
}

// Assigning a value from something it owns must not free the source before copying it.
TEST(ValueTest, AssignFromOwnChildIsSafe) {
    // Each case assigns from something stored inside the target itself: a copied vector element, a
    // moved map entry, a nested vector converted back to a Value, and plain self-assignment
    // through a reference.
    Value v(ValueVector{Value(ValueVector{Value("inner")}), Value(2)});
    v = v.asValueVector()[0];
    ASSERT_EQ(v.getType(), Value::Type::VECTOR);
    EXPECT_EQ(v.asValueVector().at(0).asString(), "inner");

    Value m(ValueMap{{"a", Value(ValueMap{{"b", Value(3)}})}});
    // operator[] returns a reference into m's own map, and that map is the one the assignment
    // replaces.
    m = std::move(m.asValueMap()["a"]);
    ASSERT_EQ(m.getType(), Value::Type::MAP);
    EXPECT_EQ(m.asValueMap().at("b").asInt(), 3);

    Value w(ValueVector{Value(ValueVector{Value(1)})});
    w = w.asValueVector()[0].asValueVector();
    EXPECT_EQ(w.asValueVector().at(0).asInt(), 1);

    Value self("same");
    Value& alias = self;
    self = alias;
    EXPECT_EQ(self.asString(), "same");
}

// Assigning a value of another type switches the tag. A null const char* gives an empty STRING, as
// in the conversion table.
TEST(ValueTest, AssignmentSwitchesTypeAndResetAllocatesEmptyContainers) {
    Value v(3);
    v = static_cast<const char*>(nullptr);
    EXPECT_EQ(v.getType(), Value::Type::STRING);
    EXPECT_EQ(v.asString(), "");
    v = std::string("text");
    EXPECT_EQ(v.asString(), "text");
    v = ValueVector{Value(1)};
    EXPECT_EQ(v.getType(), Value::Type::VECTOR);
    v = ValueMap{{"a", Value(1)}};
    EXPECT_EQ(v.getType(), Value::Type::MAP);

    v.reset(Value::Type::MAP);  // same type: content kept
    EXPECT_EQ(v.asValueMap().size(), 1u);
    // Resetting to a different type drops the map and leaves an empty container, an empty string
    // or zero of the new type.
    v.reset(Value::Type::VECTOR);
    EXPECT_TRUE(v.asValueVector().empty());
    v.reset(Value::Type::INT_KEY_MAP);
    EXPECT_TRUE(v.asIntKeyMap().empty());
    v.reset(Value::Type::STRING);
    EXPECT_EQ(v.asString(), "");
    v.reset(Value::Type::INTEGER);
    EXPECT_EQ(v.asInt(), 0);
    v.clear();
    EXPECT_EQ(v.getType(), Value::Type::NONE);
}

// The shared constants for an absent value, container and string must all be empty.
TEST(ValueTest, NullConstantsAreEmpty) {
    EXPECT_EQ(Value::Null.getType(), Value::Type::NONE);
    EXPECT_TRUE(ValueVectorNull.empty());
    EXPECT_TRUE(ValueMapNull.empty());
    EXPECT_TRUE(ValueMapIntKeyNull.empty());
    EXPECT_TRUE(STD_STRING_EMPTY.empty());
}

// The output is wrapped in newlines. Each container opens on its own line and indents its entries
// one tab deeper; vector entries show their index and map entries their key. A nested container
// starts after "index: " with a newline and the parent's tabs.
TEST(ValueTest, DescriptionOfScalarsAndNestedContainers) {
    EXPECT_EQ(Value(7).getDescription(), "\n7\n");
    EXPECT_EQ(Value().getDescription(), "\n\n");
    EXPECT_EQ(Value(ValueMap{{"a", Value(1)}}).getDescription(), "\n{\n\ta: 1\n}\n");
    EXPECT_EQ(Value(ValueMapIntKey{{-4, Value("x")}}).getDescription(), "\n{\n\t-4: x\n}\n");

    Value nested(ValueVector{Value(1), Value(ValueVector{Value(2)})});
    EXPECT_EQ(nested.getDescription(),
              "\n[\n"
              "\t0: 1\n"
              "\t1: \n\t[\n"
              "\t\t0: 2\n"
              "\t]\n"
              "]\n");

    Value mapInVector(ValueVector{Value(ValueMap{{"k", Value(true)}})});
    EXPECT_EQ(mapInVector.getDescription(), "\n[\n\t0: \n\t{\n\t\tk: true\n\t}\n]\n");
}

}  // namespace
}  // namespace tovik
