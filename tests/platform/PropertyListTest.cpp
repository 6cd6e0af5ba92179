/*
 * Tests the XML property-list reader and writer as FileUtils reaches them. The cases cover which
 * Value type each element reads as, the malformed inputs that read as an empty map, array roots
 * through the vector path, and the round trip of written maps, including the values a list can't
 * hold. They also check that a write replaces the file whole or not at all, and how
 * PropertyListObject::boolValue reads numbers and text. Each test gets its own FileUtils instance
 * and scratch directory; plist() wraps a body in the XML header and root element.
 */
#include "tovik/platform/linux/PropertyList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/ScratchDirectory.h"
#include "tovik/platform/FileUtils.h"
#include "tovik/platform/linux/FileUtilsApple.h"

namespace tovik {
namespace {

using testing::ScratchDirectory;

// Wraps body in the XML declaration and a plist root element, with newlines between.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

class PropertyListTest : public ::testing::Test {
protected:
    // Destroying before getInstance gives each test a new FileUtils rather than one left by an
    // earlier test.
    void SetUp() override {
        FileUtils::destroyInstance();
        fileUtils = FileUtils::getInstance();
    }
    void TearDown() override { FileUtils::destroyInstance(); }

    // Writes text to t.plist, overwriting that file on each call, then reads it back as a map.
    ValueMap readMap(const std::string& text) { return fileUtils->getValueMapFromFile(_scratch.write("t.plist", text)); }

    ScratchDirectory _scratch;
    FileUtils* fileUtils = nullptr;
};

TEST_F(PropertyListTest, ElementsReadAsValues) {
    // One list holding entities, every scalar kind, a date and data, a mixed array, a nested dict
    // and a repeated key.
    const ValueMap map = readMap(plist(R"(<dict>
  <key>string</key><string> a &amp; b &lt;c&gt; </string>
  <key>yes</key><true/>
  <key>no</key><false/>
  <key>integer</key><integer>-42</integer>
  <key>wide</key><integer>4294967298</integer>
  <key>real</key><real>0.5</real>
  <key>date</key><date>2014-05-01T12:00:00Z</date>
  <key>data</key><data>AAECAw==</data>
  <key>list</key><array><string>x</string><date>2014-05-01T12:00:00Z</date><integer>7</integer></array>
  <key>nested</key><dict><key>frame</key><string>{{2,4},{60,40}}</string></dict>
  <key>repeated</key><string>first</string>
  <key>repeated</key><string>second</string>
</dict>)"));
    ASSERT_FALSE(map.empty());
    EXPECT_EQ(map.at("string").getType(), Value::Type::STRING);
    EXPECT_EQ(map.at("string").asString(), " a & b <c> ");
    EXPECT_EQ(map.at("yes").getType(), Value::Type::BOOLEAN);
    EXPECT_TRUE(map.at("yes").asBool());
    EXPECT_FALSE(map.at("no").asBool());
    EXPECT_EQ(map.at("integer").getType(), Value::Type::INTEGER);
    EXPECT_EQ(map.at("integer").asInt(), -42);
    // Integers wider than 32 bits read as the nearest 32-bit one (the log says so).
    EXPECT_EQ(map.at("wide").asInt(), 2147483647);
    EXPECT_EQ(map.at("real").getType(), Value::Type::DOUBLE);
    EXPECT_DOUBLE_EQ(map.at("real").asDouble(), 0.5);
    // Dates and data have no value type: left out.
    EXPECT_EQ(map.count("date"), 0u);
    EXPECT_EQ(map.count("data"), 0u);
    // The file's array has three elements, but its date is dropped, leaving two.
    const ValueVector& list = map.at("list").asValueVector();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].asString(), "x");
    EXPECT_EQ(list[1].asInt(), 7);
    EXPECT_EQ(map.at("nested").asValueMap().at("frame").asString(), "{{2,4},{60,40}}");
    // When a key repeats, the later value replaces the earlier one.
    EXPECT_EQ(map.at("repeated").asString(), "second");
}

TEST_F(PropertyListTest, MalformedListsReadAsNothing) {
    std::string deep;
    // Together with the dict around them, these arrays nest past kMaxNestingDepth.
    for (int i = 0; i < PropertyList::kMaxNestingDepth; ++i) deep += "<array>";
    for (int i = 0; i < PropertyList::kMaxNestingDepth; ++i) deep += "</array>";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty file", ""},
        {"not XML", "score=42"},
        {"truncated", plist("<dict><key>a</key><string>b</string>").substr(0, 70)},
        {"unknown element", plist("<dict><key>a</key><number>1</number></dict>")},
        {"key without value", plist("<dict><key>a</key></dict>")},
        {"value without key", plist("<dict><string>a</string><string>b</string></dict>")},
        {"bad integer", plist("<dict><key>a</key><integer>12x</integer></dict>")},
        {"bad real", plist("<dict><key>a</key><real>one</real></dict>")},
        {"element inside a string", plist("<dict><key>a</key><string>x<b/></string></dict>")},
        {"empty plist", plist("")},
        {"array root", plist("<array><string>a</string></array>")},
        {"nested too deep", plist("<dict><key>a</key>" + deep + "</dict>")},
    };
    // Each malformed case reads as an empty map, never as the part that parsed.
    for (const auto& c : cases) EXPECT_TRUE(readMap(c.text).empty()) << c.name;
    // A missing file, and a path that is a directory, also read as empty.
    EXPECT_TRUE(fileUtils->getValueMapFromFile(_scratch / "missing.plist").empty());
    EXPECT_TRUE(fileUtils->getValueMapFromFile(_scratch.path()).empty());
}

TEST_F(PropertyListTest, ArraysReadAsVectors) {
    // An array root, rejected by the map path, reads through the vector path.
    const std::string path = _scratch.write("list.plist", plist("<array><string>a</string><real>2.5</real><true/></array>"));
    const ValueVector vector = fileUtils->getValueVectorFromFile(path);
    ASSERT_EQ(vector.size(), 3u);
    EXPECT_EQ(vector[0].asString(), "a");
    EXPECT_DOUBLE_EQ(vector[1].asDouble(), 2.5);
    EXPECT_TRUE(vector[2].asBool());
    // The reverse holds too: a dict root through the vector path gives an empty vector.
    EXPECT_TRUE(fileUtils->getValueVectorFromFile(_scratch.write("map.plist", plist("<dict/>"))).empty());
}

TEST_F(PropertyListTest, WrittenMapsReadBack) {
    ValueMap nested{{"inner", Value(ValueVector{Value(1), Value("two"), Value(ValueMap{{"deep", Value(true)}})})}};
    // Covers each kind the writer handles, plus a byte, a null and an integer-keyed map, which it
    // drops.
    const ValueMap map{
        {"score", Value("42")},
        {"background", Value(2)},
        {"ratio", Value(0.1f)},
        {"precise", Value(0.1)},
        {"off", Value(false)},
        {"text", Value("  <a & b>\r\n\tc  ")},
        {"blank", Value(" \t\n ")},
        {"nested", Value(nested)},
        {"byte", Value(static_cast<unsigned char>(7))},
        {"none", Value()},
        {"intKeys", Value(ValueMapIntKey{{1, Value(1)}})},
    };
    const std::string path = _scratch / "settings.plist";
    // The write still succeeds when some values are dropped.
    ASSERT_TRUE(fileUtils->writeToFile(map, path));
    const ValueMap read = fileUtils->getValueMapFromFile(path);

    EXPECT_EQ(read.at("score").asString(), "42");
    EXPECT_EQ(read.at("background").asInt(), 2);
    // A float comes back as the double nearest to it.
    EXPECT_EQ(read.at("ratio").getType(), Value::Type::DOUBLE);
    // Compared exactly with 0.1f widened to double, not with 0.1.
    EXPECT_EQ(read.at("ratio").asDouble(), static_cast<double>(0.1f));
    EXPECT_EQ(read.at("precise").asDouble(), 0.1);
    EXPECT_FALSE(read.at("off").asBool());
    // Markup characters, CR LF, tab, and leading and trailing spaces all survive escaping.
    EXPECT_EQ(read.at("text").asString(), "  <a & b>\r\n\tc  ");
    EXPECT_EQ(read.at("blank").asString(), " \t\n ");
    const ValueVector& inner = read.at("nested").asValueMap().at("inner").asValueVector();
    ASSERT_EQ(inner.size(), 3u);
    EXPECT_EQ(inner[1].asString(), "two");
    EXPECT_TRUE(inner[2].asValueMap().at("deep").asBool());
    // Values a property list can't hold are left out.
    EXPECT_EQ(read.count("byte"), 0u);
    EXPECT_EQ(read.count("none"), 0u);
    EXPECT_EQ(read.count("intKeys"), 0u);
}

TEST_F(PropertyListTest, WritesReplaceTheFileWholeOrNotAtAll) {
    const std::string path = _scratch / "settings.plist";
    ASSERT_TRUE(fileUtils->writeToFile({{"score", Value("1")}}, path));
    ASSERT_TRUE(fileUtils->writeToFile({{"score", Value("2")}}, path));
    EXPECT_EQ(fileUtils->getValueMapFromFile(path).at("score").asString(), "2");

    // A failed write says so and leaves the old file as it was.
    const std::string before = testing::readFile(path);
    ValueMap tooDeep{{"leaf", Value(1)}};
    // Runs kMaxNestingDepth + 1 times, so the map nests past the limit and the write must fail.
    for (int i = 0; i <= PropertyList::kMaxNestingDepth; ++i) tooDeep = ValueMap{{"level", Value(tooDeep)}};
    EXPECT_FALSE(fileUtils->writeToFile(tooDeep, path));
    // The failed write leaves the old file's bytes unchanged.
    EXPECT_EQ(testing::readFile(path), before);
    // A missing parent directory fails the write; it isn't created.
    EXPECT_FALSE(fileUtils->writeToFile({{"a", Value(1)}}, _scratch / "no-such-dir/settings.plist"));

    // No temporary files are left behind.
    size_t files = 0;
    // Only settings.plist may remain, so neither a successful nor a failed write leaves a
    // temporary file beside it.
    for (const auto& entry : std::filesystem::directory_iterator(_scratch.path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);
}

// Nonzero numbers are true, and so are text reading YES, true after a leading space, or a nonzero
// number such as -007. Zero, 000, no, empty text and containers are false.
TEST(PropertyListObjectTest, BoolValueReadsNumbersAndText) {
    const struct {
        PropertyListObject object;
        bool expected;
    } cases[] = {
        {PropertyListObject::boolean(true), true},   {PropertyListObject::integer(0), false},
        {PropertyListObject::integer(-3), true},     {PropertyListObject::real(0.25), true},
        {PropertyListObject::string("YES"), true},   {PropertyListObject::string(" true"), true},
        {PropertyListObject::string("-007"), true},  {PropertyListObject::string("000"), false},
        {PropertyListObject::string("no"), false},   {PropertyListObject::string(""), false},
        {PropertyListObject::array(), false},        {PropertyListObject::dictionary(), false},
    };
    // text() of each object labels a failing case.
    for (const auto& c : cases) EXPECT_EQ(c.object.boolValue(), c.expected) << c.object.text();
}

}  // namespace
}  // namespace tovik
