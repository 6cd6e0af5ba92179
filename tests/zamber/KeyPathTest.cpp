/*
 * Checks the key-path helpers. split cuts a path into keys, ValueSetter writes or clears the value
 * at a slash-separated path inside a tree of maps, and ValueGetter reads it with typed fallbacks.
 * Setting creates maps along the way but never replaces a non-map it passes through. Reads through
 * a missing or non-map step find the shared NONE value, and a long is stored as its decimal text.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "zamber/SameValue.h"
#include "zamber/utils/StringUtils.h"
#include "zamber/utils/ValueGetter.h"
#include "zamber/utils/ValueSetter.h"

namespace zamber {
namespace utils {
namespace {

using tovik::Value;
using tovik::ValueMap;
using tovik::ValueVector;
using testing::sameValue;

// set needs a map at the root: an integer or NONE root refuses it, as the non-map test shows.
Value emptyMap() { return Value(ValueMap()); }

// A text with n delimiters gives n + 1 pieces, empty ones included. So an empty text is one empty
// piece, and a delimiter at either end adds an empty piece at that end.
TEST(StringUtilsTest, SplitKeepsEveryPiece) {
    struct Case {
        std::string text;
        std::string delimiter;
        std::vector<std::string> pieces;
    };
    const std::vector<Case> cases = {
        {"a/b", "/", {"a", "b"}},
        {"", "/", {""}},
        {"/a/", "/", {"", "a", ""}},
        {"a//b", "/", {"a", "", "b"}},
        {"a/", "/", {"a", ""}},
        {"abc", "/", {"abc"}},
        {"a::b::", "::", {"a", "b", ""}},
        // An empty delimiter cuts nothing (and must not loop).
        {"a/b", "", {"a/b"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringUtils::split(c.text, c.delimiter), c.pieces) << '"' << c.text << "\" at \"" << c.delimiter << '"';
    }
}

TEST(StringUtilsTest, ToStringWritesPlainDecimals) {
    EXPECT_EQ(StringUtils::toString(-42L), "-42");
    EXPECT_EQ(StringUtils::toString(0L), "0");
    // The magnitude of LONG_MIN doesn't fit in a long, yet the text still comes out whole.
    EXPECT_EQ(StringUtils::toString(LONG_MIN), "-9223372036854775808");
    EXPECT_EQ(StringUtils::toString(1234567L), "1234567");
}

// Setting a/b/c on an empty root makes the maps a and b; clearing it removes only c and leaves b
// as an empty map.
TEST(KeyPathTest, SetCreatesMissingMapsAndClearLeavesThem) {
    Value root = emptyMap();
    ASSERT_TRUE(ValueSetter::set(root, "a/b/c", 1));

    const Value& b = ValueGetter::get(root, "a/b");
    ASSERT_EQ(b.getType(), Value::Type::MAP);
    ASSERT_EQ(b.asValueMap().size(), 1u);
    EXPECT_EQ(ValueGetter::get(root, "a/b/c").getType(), Value::Type::INTEGER);
    EXPECT_EQ(ValueGetter::getInt(root, "a/b/c"), 1);

    ValueSetter::clear(root, "a/b/c");
    EXPECT_EQ(ValueGetter::get(root, "a/b/c").getType(), Value::Type::NONE);
    ASSERT_EQ(ValueGetter::get(root, "a").getType(), Value::Type::MAP);
    ASSERT_EQ(ValueGetter::get(root, "a/b").getType(), Value::Type::MAP);
    EXPECT_TRUE(ValueGetter::get(root, "a/b").asValueMap().empty());
}

// The last key is overwritten whatever it held: the map a, with x inside, becomes 7 and then text.
TEST(KeyPathTest, SetReplacesWhateverTheLastKeyHeld) {
    Value root = emptyMap();
    ValueSetter::set(root, "a/x", std::string("inner"));
    ASSERT_TRUE(ValueSetter::set(root, "a", 7));
    EXPECT_EQ(ValueGetter::get(root, "a").getType(), Value::Type::INTEGER);
    EXPECT_EQ(ValueGetter::getInt(root, "a"), 7);
    ASSERT_TRUE(ValueSetter::set(root, "a", std::string("text")));
    EXPECT_EQ(ValueGetter::getString(root, "a"), "text");
}

// Every piece of a split path is a key, empty pieces too: a//b is a, then the empty key, then b,
// and t/ ends in the empty key under t.
TEST(KeyPathTest, EmptyKeysAreOrdinaryKeys) {
    Value root = emptyMap();
    ValueSetter::set(root, "", 5);
    ASSERT_EQ(root.asValueMap().count(""), 1u);
    EXPECT_EQ(ValueGetter::getInt(root, ""), 5);

    ValueSetter::set(root, "a//b", 9);
    const Value& emptyKeyMap = root.asValueMap().at("a").asValueMap().at("");
    ASSERT_EQ(emptyKeyMap.getType(), Value::Type::MAP);
    EXPECT_EQ(emptyKeyMap.asValueMap().at("b").asInt(), 9);
    EXPECT_EQ(ValueGetter::getInt(root, "a//b"), 9);
    // b sits under the empty key, not directly under a, so a/b finds nothing.
    EXPECT_EQ(ValueGetter::get(root, "a/b").getType(), Value::Type::NONE);

    ValueSetter::set(root, "t/", true);
    EXPECT_TRUE(ValueGetter::getBool(root, "t/"));
    EXPECT_TRUE(ValueGetter::get(root, "t").asValueMap().count(""));
}

TEST(KeyPathTest, MissingKeysReadAsNothing) {
    Value root = emptyMap();
    ValueSetter::set(root, "a/b", 3);
    for (const std::string path : {"x", "a/x", "a/b/c", "x/y/z", "", "a//b"}) {
        const Value& found = ValueGetter::get(root, path);
        // Every miss returns a reference to the one NonConstNull object, checked by address,
        // rather than a fresh NONE value.
        EXPECT_EQ(&found, &ValueGetter::NonConstNull) << path;
        EXPECT_EQ(ValueGetter::getInt(root, path), 0) << path;
        EXPECT_EQ(ValueGetter::getLong(root, path), 0) << path;
        EXPECT_FALSE(ValueGetter::getBool(root, path)) << path;
        EXPECT_EQ(ValueGetter::getString(root, path), "") << path;
    }
    EXPECT_EQ(ValueGetter::NonConstNull.getType(), Value::Type::NONE);
    // An empty key list is root itself.
    EXPECT_EQ(&ValueGetter::get(root, std::vector<std::string>{}), &root);
}

TEST(KeyPathTest, ClearOfAMissingKeyOrParentChangesNothing) {
    Value root = emptyMap();
    ValueSetter::set(root, "a/b", 3);
    ValueSetter::set(root, "s", std::string("kept"));
    const Value before = root;
    // Each path misses at some step (a leaf, a parent, a string or the empty key), and root must
    // still match the copy taken before.
    for (const std::string path : {"a/x", "x/b", "x/y/z", "a/b/c", "s/x", "", "a//b"}) {
        ValueSetter::clear(root, path);
        EXPECT_TRUE(sameValue(root, before)) << path;
    }
    ValueSetter::clear(root, "s");
    EXPECT_EQ(ValueGetter::get(root, "s").getType(), Value::Type::NONE);
}

// A step through a stored value that is not a map: reads find nothing, and writes are refused
// rather than replacing the stored value with a map.
TEST(KeyPathTest, PathsThroughNonMapsNeverDiscardValues) {
    Value root = emptyMap();
    ValueSetter::set(root, "score", 120L);
    ValueSetter::set(root, "list", Value(ValueVector{Value(1), Value(2)}));
    const Value before = root;

    // list/0 misses too, because a step never indexes into a vector.
    for (const std::string path : {"score/x", "score/x/y", "list/0"}) {
        EXPECT_EQ(ValueGetter::get(root, path).getType(), Value::Type::NONE) << path;
        EXPECT_FALSE(ValueSetter::set(root, path, 1)) << path;
        ValueSetter::clear(root, path);
        EXPECT_TRUE(sameValue(root, before)) << path;
    }

    // A root that isn't a map refuses set and keeps its value, and a NONE root isn't turned into a
    // map either.
    Value notAMap(5);
    EXPECT_FALSE(ValueSetter::set(notAMap, "a", 1));
    EXPECT_EQ(notAMap.asInt(), 5);
    ValueSetter::clear(notAMap, "a");
    EXPECT_EQ(ValueGetter::get(notAMap, "a").getType(), Value::Type::NONE);
    Value none;
    EXPECT_FALSE(ValueSetter::set(none, "a", 1));
    EXPECT_EQ(none.getType(), Value::Type::NONE);
}

TEST(KeyPathTest, StoredTypes) {
    Value root = emptyMap();
    ValueSetter::set(root, "int", 42);
    ValueSetter::set(root, "long", -9000000000L);
    ValueSetter::set(root, "bool", false);
    ValueSetter::set(root, "string", std::string("hi"));
    ValueSetter::set(root, "literal", "text");
    ValueSetter::set(root, "map", Value(ValueMap{{"k", Value(1.5)}}));

    EXPECT_EQ(ValueGetter::get(root, "int").getType(), Value::Type::INTEGER);
    // Longs are kept as their decimal text.
    ASSERT_EQ(ValueGetter::get(root, "long").getType(), Value::Type::STRING);
    EXPECT_EQ(ValueGetter::getString(root, "long"), "-9000000000");
    EXPECT_EQ(ValueGetter::getLong(root, "long"), -9000000000L);
    EXPECT_EQ(ValueGetter::get(root, "bool").getType(), Value::Type::BOOLEAN);
    EXPECT_EQ(ValueGetter::get(root, "string").getType(), Value::Type::STRING);
    // A literal is a string, not a pointer turned into true.
    ASSERT_EQ(ValueGetter::get(root, "literal").getType(), Value::Type::STRING);
    EXPECT_EQ(ValueGetter::getString(root, "literal"), "text");
    // map/k steps into a map that was stored as a whole value.
    EXPECT_DOUBLE_EQ(ValueGetter::get(root, "map/k").asDouble(), 1.5);
}

// getLong reads the leading number of the value's text. 2.75 gives 2 and -3.5 gives -3, and "-5
// points" gives -5. Text with no leading number, a boolean or a map gives 0, and a number too big
// for a long gives LONG_MAX.
TEST(KeyPathTest, GetLongParsesTheValuesText) {
    Value root = emptyMap();
    struct Case {
        Value value;
        long expected;
    };
    const std::vector<Case> cases = {
        {Value("120"), 120},
        {Value(7), 7},
        {Value(2.75), 2},
        {Value(-3.5f), -3},
        {Value("-5 points"), -5},
        {Value("abc"), 0},
        {Value(""), 0},
        {Value(true), 0},  // "true" is not a number
        {Value("99999999999999999999999"), LONG_MAX},
        {Value(ValueMap{{"a", Value(1)}}), 0},
    };
    for (const Case& c : cases) {
        // Every case overwrites the same key v, so no earlier case's value is left behind.
        ValueSetter::set(root, "v", c.value);
        EXPECT_EQ(ValueGetter::getLong(root, "v"), c.expected) << c.value.getDescription();
    }
}

// The value to store may be a part of the tree it is stored into.
TEST(KeyPathTest, SetCopesWithAValueFromTheSameTree) {
    Value root = emptyMap();
    ValueSetter::set(root, "a/b/c", std::string("deep"));
    // The value passed is a reference into a's own subtree, yet after a is replaced it holds c
    // from the old a/b.
    ASSERT_TRUE(ValueSetter::set(root, "a", ValueGetter::get(root, "a/b")));
    EXPECT_EQ(ValueGetter::getString(root, "a/c"), "deep");

    // Root is stored into itself: copy holds root as it was before copy was added, so copy/copy
    // finds nothing.
    ASSERT_TRUE(ValueSetter::set(root, "copy", root));
    EXPECT_EQ(ValueGetter::getString(root, "copy/a/c"), "deep");
    EXPECT_EQ(ValueGetter::get(root, "copy/copy").getType(), Value::Type::NONE);
}

}  // namespace
}  // namespace utils
}  // namespace zamber
