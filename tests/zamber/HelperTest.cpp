/*
 * Checks the helper that turns platform property-list objects into engine values and back. Going
 * in, every number or boolean becomes its text, dictionaries and arrays are rebuilt level by
 * level, and objects of other kinds are named on stderr and left out. Going out, every engine leaf
 * becomes a string. Plain strings and lists of strings are converted in both directions too.
 */
#include "zamber/utils/Helper.h"

#include <gtest/gtest.h>

#include <list>
#include <string>

#include "zamber/SameValue.h"

namespace zamber {
namespace ios {
namespace {

using tovik::PropertyListObject;
using tovik::Value;
using tovik::ValueMap;
using tovik::ValueVector;
using testing::sameValue;

// Shorthand for a property-list string object, which keeps the expected trees below readable.
PropertyListObject str(const char* text) { return PropertyListObject::string(text); }

// Booleans become 1 and 0, and reals take the shortest text that reads back as the same number:
// 1/3 keeps sixteen digits, 3.0 loses its point, and 0.1 tagged with 'f' still gives 0.1.
TEST(HelperTest, NumbersBecomeTheirTextInArraysAndDictionaries) {
    const PropertyListObject numbers = PropertyListObject::array({
        PropertyListObject::integer(5),
        PropertyListObject::integer(-9000000000LL),
        PropertyListObject::boolean(true),
        PropertyListObject::boolean(false),
        PropertyListObject::real(2.5),
        PropertyListObject::real(0.1),
        PropertyListObject::real(1.0 / 3.0),
        PropertyListObject::real(0.1f, 'f'),
        PropertyListObject::real(3.0),
    });
    ValueVector vector;
    Helper::nsArray2ValueVector(numbers, vector);
    const std::vector<std::string> expected = {"5",   "-9000000000",        "1", "0", "2.5",
                                               "0.1", "0.3333333333333333", "0.1", "3"};
    ASSERT_EQ(vector.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // Each leaf's type is checked as well as its text, so a number left as a number would fail
        // here.
        EXPECT_EQ(vector[i].getType(), Value::Type::STRING) << i;
        EXPECT_EQ(vector[i].asString(), expected[i]) << i;
    }

    ValueMap map;
    // Dictionary values follow the same rule as array items.
    Helper::nsDictionary2ValueMap(PropertyListObject::dictionary({{"n", PropertyListObject::integer(5)}}), map);
    ASSERT_EQ(map.at("n").getType(), Value::Type::STRING);
    EXPECT_EQ(map.at("n").asString(), "5");
}

TEST(HelperTest, NestedContainersConvertLevelByLevelAndBack) {
    const PropertyListObject dictionary = PropertyListObject::dictionary({
        {"name", str("Ana")},
        {"items", PropertyListObject::array({
                      PropertyListObject::dictionary({{"id", PropertyListObject::integer(7)}, {"t", str("x")}}),
                      str("plain"),
                  })},
    });
    ValueMap map;
    Helper::nsDictionary2ValueMap(dictionary, map);
    const Value expected(ValueMap{
        {"name", Value("Ana")},
        {"items", Value(ValueVector{Value(ValueMap{{"id", Value("7")}, {"t", Value("x")}}), Value("plain")})},
    });
    // sameValue compares maps by key, so the result doesn't depend on the map's iteration order.
    EXPECT_TRUE(sameValue(Value(map), expected)) << Value(map).getDescription();

    // Back to the platform: the same shape, numbers already turned into strings.
    const PropertyListObject back = Helper::valueMap2nsDictionary(map);
    const PropertyListObject expectedBack = PropertyListObject::dictionary({
        {"name", str("Ana")},
        {"items", PropertyListObject::array({PropertyListObject::dictionary({{"id", str("7")}, {"t", str("x")}}),
                                             str("plain")})},
    });
    // Converting back keeps the leaves as strings; the integer never reappears, because it became
    // text on the way in.
    EXPECT_EQ(back, expectedBack);
}

// Integers, booleans, floats, strings and NONE all become strings equal to their asString text.
// The nested vector becomes a nested array instead; the loop's bound leaves it out, and the last
// check covers it.
TEST(HelperTest, EveryEngineLeafBecomesAString) {
    const ValueVector vector = {Value(3), Value(true), Value(1.5f), Value("s"), Value(),
                                Value(ValueVector{Value(2)})};
    const PropertyListObject array = Helper::valueVector2nsArray(vector);
    ASSERT_EQ(array.kind(), PropertyListObject::Kind::Array);
    ASSERT_EQ(array.items().size(), vector.size());
    for (size_t i = 0; i + 1 < vector.size(); ++i) {
        EXPECT_EQ(array.items()[i], PropertyListObject::string(vector[i].asString())) << i;
    }
    EXPECT_EQ(array.items().back(), PropertyListObject::array({str("2")}));
}

// The date and the data object are each logged by the function that met them, then dropped. The
// target map is filled rather than replaced: an existing key is overwritten, another is kept, and
// the array keeps only the item after the dropped one.
TEST(HelperTest, UnsupportedObjectsAreLoggedAndLeftOut) {
    const PropertyListObject dictionary = PropertyListObject::dictionary({
        {"when", PropertyListObject::date("2026-01-01T00:00:00Z")},
        {"keep", str("yes")},
        {"list", PropertyListObject::array({PropertyListObject::data("AAEC"), str("after")})},
    });
    ValueMap map{{"keep", Value("old")}, {"other", Value(1)}};
    ::testing::internal::CaptureStderr();
    Helper::nsDictionary2ValueMap(dictionary, map);
    const std::string log = ::testing::internal::GetCapturedStderr();

    EXPECT_NE(log.find("nsDictionary2ValueMap - Non supported type PropertyListDate"), std::string::npos) << log;
    EXPECT_NE(log.find("nsArray2ValueVector - Non supported type PropertyListData"), std::string::npos) << log;
    // Existing keys are overwritten, others kept, the unsupported ones absent.
    const Value expected(ValueMap{
        {"keep", Value("yes")}, {"other", Value(1)}, {"list", Value(ValueVector{Value("after")})}});
    EXPECT_TRUE(sameValue(Value(map), expected)) << Value(map).getDescription();
}

TEST(HelperTest, StringsAndStringLists) {
    // Non-ASCII bytes pass through unchanged, and an object that isn't a string gives an empty
    // string.
    EXPECT_EQ(Helper::nsString2cString(str("h\xC3\xA9llo")), "h\xC3\xA9llo");
    EXPECT_EQ(Helper::nsString2cString(PropertyListObject::integer(3)), "");

    // The empty string in the middle must survive both directions, in its place.
    const std::list<std::string> permissions = {"email", "", "user_likes"};
    const PropertyListObject array = Helper::cList2nsArray(permissions);
    EXPECT_EQ(array, PropertyListObject::array({str("email"), str(""), str("user_likes")}));
    EXPECT_EQ(Helper::nsArray2cList(array), permissions);

    ::testing::internal::CaptureStderr();
    // The integer in the middle is logged and dropped, which leaves the two strings in order.
    const std::list<std::string> mixed =
        Helper::nsArray2cList(PropertyListObject::array({str("a"), PropertyListObject::integer(1), str("b")}));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(mixed, (std::list<std::string>{"a", "b"}));
    EXPECT_NE(log.find("Non supported type"), std::string::npos);
    EXPECT_TRUE(Helper::nsArray2cList(str("not an array")).empty());
}

// An array passed as a dictionary, or a dictionary passed as an array, leaves the target empty.
TEST(HelperTest, NonContainersFillNothing) {
    ValueMap map;
    ValueVector vector;
    Helper::nsDictionary2ValueMap(PropertyListObject::array({str("a")}), map);
    Helper::nsArray2ValueVector(PropertyListObject::dictionary({{"a", str("a")}}), vector);
    EXPECT_TRUE(map.empty());
    EXPECT_TRUE(vector.empty());
}

}  // namespace
}  // namespace ios
}  // namespace zamber
