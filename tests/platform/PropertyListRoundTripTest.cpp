// What the player stores comes back as stored, through both property-list paths: the file
// utilities with values, and the platform's user defaults across a restart. Where a file can't
// hold something (control characters, integers wider than the type), what comes back is
// the documented replacement, the rest of the store is intact, and the log says so.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ScratchDirectory.h"
#include "tovik/platform/FileUtils.h"
#include "tovik/platform/linux/FileUtilsApple.h"
#include "tovik/platform/linux/PlatformPaths.h"
#include "tovik/platform/linux/PropertyList.h"
#include "tovik/platform/linux/StandardUserDefaults.h"

namespace tovik {
namespace {

using testing::ScratchDirectory;

const std::string kReplacement = "\xEF\xBF\xBD";

class PropertyListRoundTripTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlatformPaths::setHomeDirectory(_scratch / "home");
        StandardUserDefaults::destroyInstance();
        FileUtils::destroyInstance();
        files = FileUtils::getInstance();
    }
    void TearDown() override {
        StandardUserDefaults::destroyInstance();
        FileUtils::destroyInstance();
        PlatformPaths::setHomeDirectory("");
    }

    // The value path: a map written by the file utilities and read again from the file.
    ValueMap throughFile(const ValueMap& map) {
        const std::string path = _scratch / "values.plist";
        EXPECT_TRUE(files->writeToFile(map, path));
        return files->getValueMapFromFile(path);
    }

    // The platform path: entries stored in the user defaults, saved, and read after a restart.
    PropertyListObject::Dictionary throughUserDefaults(const PropertyListObject::Dictionary& entries) {
        StandardUserDefaults* defaults = StandardUserDefaults::getInstance();
        for (const auto& [key, value] : entries) defaults->setObject(key, value);
        EXPECT_TRUE(defaults->synchronize());
        StandardUserDefaults::destroyInstance();
        PropertyListObject root;
        EXPECT_TRUE(PropertyList::readFile(StandardUserDefaults::getInstance()->path(), root));
        return root.entries();
    }

    ScratchDirectory _scratch;
    FileUtils* files = nullptr;
};

TEST_F(PropertyListRoundTripTest, TextComesBackAsStoredOrWithItsControlCharactersReplaced) {
    const struct {
        const char* name;
        std::string stored;
        std::string readBack;
    } cases[] = {
        {"one space", " ", " "},
        {"spaces", "   ", "   "},
        {"tab", "\t", "\t"},
        {"line feed", "\n", "\n"},
        {"carriage return and line feed", " \r\n ", " \r\n "},
        {"empty", "", ""},
        {"padded", "  a  ", "  a  "},
        {"U+0000", std::string("a\0b", 3), "a" + kReplacement + "b"},
        {"U+0001",
         "a\x01"
         "b",
         "a" + kReplacement + "b"},
        {"vertical tab", "\v", kReplacement},
        {"form feed and escape", "\f\x1b", kReplacement + kReplacement},
        {"U+FFFF", "a\xEF\xBF\xBF", "a" + kReplacement},
        {"a byte that isn't UTF-8", "caf\xE9", "caf" + kReplacement},
        {"DEL and CJK stay", "\x7f\xE6\xBC\xA2", "\x7f\xE6\xBC\xA2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStderr();
        // As a value and as a key, beside a best score that must survive whatever the text holds.
        const ValueMap values =
            throughFile({{"text", Value(c.stored)}, {"key " + c.stored, Value(1)}, {"score", Value("98765")}});
        const PropertyListObject::Dictionary objects =
            throughUserDefaults({{"text", PropertyListObject::string(c.stored)},
                                 {"key " + c.stored, PropertyListObject::integer(1)},
                                 {"score", PropertyListObject::integer(98765)}});
        const std::string log = ::testing::internal::GetCapturedStderr();

        ASSERT_EQ(values.count("text"), 1u);
        EXPECT_EQ(values.at("text").asString(), c.readBack);
        EXPECT_EQ(values.count("key " + c.readBack), 1u);
        EXPECT_EQ(values.at("score").asString(), "98765");
        ASSERT_EQ(objects.count("text"), 1u);
        EXPECT_EQ(objects.at("text").text(), c.readBack);
        EXPECT_EQ(objects.count("key " + c.readBack), 1u);
        EXPECT_EQ(objects.at("score").integerValue(), 98765);
        EXPECT_EQ(log.find("U+FFFD") != std::string::npos, c.readBack != c.stored) << log;
    }
}

TEST_F(PropertyListRoundTripTest, BlankKeysStayApartAndForeignBlankTextReadsExactly) {
    // Keys of white space alone, and the empty key, are different keys.
    const ValueMap values = throughFile({{"", Value(1)}, {" ", Value(2)}, {"\t\n", Value(3)}});
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values.at("").asInt(), 1);
    EXPECT_EQ(values.at(" ").asInt(), 2);
    EXPECT_EQ(values.at("\t\n").asInt(), 3);
    const PropertyListObject::Dictionary objects =
        throughUserDefaults({{"", PropertyListObject::integer(1)}, {" ", PropertyListObject::integer(2)}});
    EXPECT_EQ(objects.at("").integerValue(), 1);
    EXPECT_EQ(objects.at(" ").integerValue(), 2);

    // Another writer puts blank text in literally; it reads the same, in strings and keys, while
    // blank text between elements and inside comments or CDATA means nothing more than before.
    const std::string foreign =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        "\t<key> </key>\n\t<string>  </string>\n"
        "\t<key></key>\n\t<string>\t</string>\n"
        "\t<key>cdata</key>\n\t<string><![CDATA[<string> </string>]]></string>\n"
        "\t<!-- <key> </key> -->\n"
        "\t<key>list</key>\n\t<array>\n\t\t<string>\n</string>\n\t</array>\n"
        "</dict>\n</plist>\n";
    PropertyListObject root;
    ASSERT_TRUE(PropertyList::parse(foreign.data(), foreign.size(), root));
    EXPECT_EQ(root.entries().size(), 4u);
    EXPECT_EQ(root.find(" ")->text(), "  ");
    EXPECT_EQ(root.find("")->text(), "\t");
    EXPECT_EQ(root.find("cdata")->text(), "<string> </string>");
    EXPECT_EQ(root.find("list")->items().at(0).text(), "\n");
}

TEST_F(PropertyListRoundTripTest, IntegersBeyondTheirTypeReadAsTheNearestOneAndAreLogged) {
    const struct {
        const char* written;
        int64_t platform;  // what the user defaults hold (64-bit)
        int value;         // what the file utilities give (32-bit values)
        bool logged;
    } cases[] = {
        {"2147483647", INT64_C(2147483647), INT32_MAX, false},
        {"2147483648", INT64_C(2147483648), INT32_MAX, true},
        {"-2147483649", INT64_C(-2147483649), INT32_MIN, true},
        {"4102444800000", INT64_C(4102444800000), INT32_MAX, true},  // a time in milliseconds
        {"9223372036854775807", INT64_MAX, INT32_MAX, true},
        {"9223372036854775808", INT64_MAX, INT32_MAX, true},
        {"18446744073709551615", INT64_MAX, INT32_MAX, true},
        {"99999999999999999999999", INT64_MAX, INT32_MAX, true},
        {"-9223372036854775808", INT64_MIN, INT32_MIN, true},
        {"-9223372036854775809", INT64_MIN, INT32_MIN, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        const std::string text = std::string("<plist version=\"1.0\"><dict><key>n</key><integer>") + c.written +
                                 "</integer><key>score</key><string>98765</string></dict></plist>";
        ::testing::internal::CaptureStderr();
        PropertyListObject root;
        ASSERT_TRUE(PropertyList::parse(text.data(), text.size(), root));
        EXPECT_EQ(root.find("n")->integerValue(), c.platform);
        const ValueMap values = files->getValueMapFromFile(_scratch.write("n.plist", text));
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(values.at("n").asInt(), c.value);
        EXPECT_EQ(values.at("score").asString(), "98765");
        EXPECT_EQ(log.find(c.written) != std::string::npos, c.logged) << log;

        // Written back, the platform path keeps the 64-bit number it read.
        const PropertyListObject::Dictionary objects = throughUserDefaults({{"n", *root.find("n")}});
        EXPECT_EQ(objects.at("n").integerValue(), c.platform);

        // A file holding it, saved while the game changes another key, keeps its digits, however
        // wide.
        const std::string stored = StandardUserDefaults::getInstance()->path();
        StandardUserDefaults::destroyInstance();
        std::ofstream(stored) << text;
        ::testing::internal::CaptureStderr();
        StandardUserDefaults::getInstance()->setObject("score", PropertyListObject::string("98766"));
        EXPECT_TRUE(StandardUserDefaults::getInstance()->synchronize());
        ::testing::internal::GetCapturedStderr();
        EXPECT_NE(testing::readFile(stored).find(std::string("<integer>") + c.written + "</integer>"),
                  std::string::npos)
            << testing::readFile(stored);
    }
}

// Every save of a kept file reads it again, so a file holding integers beyond the 64-bit range
// is read many times a round: each is logged once per file and key, the first time it is read.
// Another file, or another number under the key, is logged again.
TEST_F(PropertyListRoundTripTest, AnIntegerBeyondTheRangeIsLoggedOncePerFileAndKey) {
    const auto fileHolding = [](const std::string& a, const std::string& b) {
        return "<plist version=\"1.0\"><dict><key>a</key><integer>" + a +
               "</integer><key>nested</key><dict><key>b</key><integer>" + b + "</integer></dict></dict></plist>";
    };
    const auto linesWith = [](const std::string& log, const std::string& text) {
        size_t count = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
        return count;
    };
    const std::string wide = "99999999999999999999";
    const std::string stored = StandardUserDefaults::getInstance()->path();
    StandardUserDefaults::destroyInstance();
    std::filesystem::create_directories(std::filesystem::path(stored).parent_path());
    std::ofstream(stored) << fileHolding(wide, "-" + wide);
    const std::string other = _scratch.write("other.plist", fileHolding(wide, "-" + wide));

    ::testing::internal::CaptureStderr();
    for (int save = 0; save < 3; ++save) {
        StandardUserDefaults::getInstance()->setObject("save", PropertyListObject::integer(save));
        EXPECT_TRUE(StandardUserDefaults::getInstance()->synchronize());
        PropertyListObject root;
        EXPECT_TRUE(PropertyList::readFile(stored, root));
        EXPECT_TRUE(PropertyList::readFile(other, root));
    }
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(linesWith(log, "beyond the 64-bit range"), 4u) << log;
    EXPECT_EQ(linesWith(log, stored + ": the integer " + wide + " at a is"), 1u) << log;
    EXPECT_EQ(linesWith(log, stored + ": the integer -" + wide + " at nested/b is"), 1u) << log;
    EXPECT_EQ(linesWith(log, other + ": the integer " + wide + " at a is"), 1u) << log;

    // Another number under a key that was logged.
    std::ofstream(other) << fileHolding("1" + wide, "-" + wide);
    ::testing::internal::CaptureStderr();
    PropertyListObject root;
    EXPECT_TRUE(PropertyList::readFile(other, root));
    EXPECT_TRUE(PropertyList::readFile(other, root));
    log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(linesWith(log, "beyond the 64-bit range"), 1u) << log;
    EXPECT_EQ(linesWith(log, other + ": the integer 1" + wide + " at a is"), 1u) << log;
}

}  // namespace
}  // namespace tovik
