/*
 * Exercises the game's Localizer against string tables written into a scratch resource directory.
 * It covers choosing a language by enum or from the device's preferred language, and lookups that
 * fall back to English key by key. It also covers tables filed under the language named after the
 * last dash of their path, files found through the engine's search paths and then the documents
 * directory, and the log line for a damaged or missing table. The fixture points the platform's
 * resource and home directories into the scratch directory and rebuilds the FileUtils singleton,
 * so lookups see only the files each test writes. TearDown undoes these steps for later suites.
 */
#include "localizer/Localizer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "GameTestSupport.h"
#include "platform/ScratchDirectory.h"
#include "tovik/platform/FileUtils.h"
#include "tovik/platform/linux/PlatformPaths.h"
#include "tovik/platform/linux/PreferredLanguages.h"

namespace {

using game_testing::plistOf;
using game_testing::stringElement;
using tovik::LanguageType;
using tovik::PlatformPaths;
using tovik::testing::ScratchDirectory;

class LocalizerTest : public ::testing::Test {
protected:
    // The FileUtils singleton is destroyed and made again only after both directories are set, so
    // no instance from an earlier test survives with other roots; the assertion stops the test at
    // once if none can be made.
    void SetUp() override {
        PlatformPaths::setResourceDirectory(_scratch / "Resources");
        PlatformPaths::setHomeDirectory(_scratch / "home");
        tovik::FileUtils::destroyInstance();
        ASSERT_NE(tovik::FileUtils::getInstance(), nullptr);
    }
    void TearDown() override {
        // Besides undoing SetUp in reverse, this resets the preferred-language override that the
        // device-language test sets, so it can't reach later tests.
        tovik::PreferredLanguages::setOverride("");
        tovik::FileUtils::destroyInstance();
        PlatformPaths::setResourceDirectory("");
        PlatformPaths::setHomeDirectory("");
    }

    // Resource files go under the scratch Resources directory, the resource root SetUp installed;
    // the returned path is whatever ScratchDirectory::write gives.
    std::string writeResource(const std::string& relative, const std::string& bytes) {
        return _scratch.write("Resources/" + relative, bytes);
    }
    // Documents live under the home directory SetUp redirected, so the path is built from
    // documentsDirectory rather than from the scratch object; parent directories are created first
    // because an ofstream doesn't create them.
    std::string writeDocument(const std::string& relative, const std::string& bytes) {
        const std::string full = PlatformPaths::documentsDirectory() + "/" + relative;
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        std::ofstream(full, std::ios::binary) << bytes;
        return full;
    }

    // Owned by each test; its Resources and home subdirectories become the platform roots in
    // SetUp.
    ScratchDirectory _scratch;
};

// Each enum value must round-trip through getCurrentLanguage and yield its code while the default
// code stays English; languageCodes must hold exactly as many entries as this table has rows, so a
// new language needs a row here too.
TEST_F(LocalizerTest, EveryLanguageOfTheTableHasItsCode) {
    const struct {
        LanguageType language;
        const char* code;
    } table[] = {
        {LanguageType::ENGLISH, "en"},  {LanguageType::CHINESE, "zh"},   {LanguageType::FRENCH, "fr"},
        {LanguageType::ITALIAN, "it"},  {LanguageType::GERMAN, "de"},    {LanguageType::SPANISH, "es"},
        {LanguageType::DUTCH, "nl"},    {LanguageType::RUSSIAN, "ru"},   {LanguageType::KOREAN, "ko"},
        {LanguageType::JAPANESE, "ja"}, {LanguageType::HUNGARIAN, "hu"}, {LanguageType::PORTUGUESE, "pt"},
        {LanguageType::ARABIC, "ar"},   {LanguageType::NORWEGIAN, "nb"}, {LanguageType::POLISH, "pl"},
    };
    Localizer localizer;
    for (const auto& row : table) {
        localizer.setCurrentLanguage(row.language);
        EXPECT_EQ(localizer.getCurrentLanguage(), row.language) << row.code;
        EXPECT_EQ(localizer.getCurrentLanguageCode(), row.code);
        EXPECT_EQ(localizer.getDefaultLanguageCode(), "en") << "the fallback stays English";
    }
    EXPECT_EQ(Localizer::languageCodes().size(), 15u);

    // A number outside the table changes neither the language nor its code.
    localizer.setCurrentLanguage(LanguageType::POLISH);
    // POLISH is set first so that an unchanged state can be told apart from the English default;
    // the two out-of-range calls below must leave both the current and the default language as
    // they were.
    localizer.setCurrentLanguage(static_cast<LanguageType>(15));
    localizer.setDefaultLanguage(static_cast<LanguageType>(-1));
    EXPECT_EQ(localizer.getCurrentLanguage(), LanguageType::POLISH);
    EXPECT_EQ(localizer.getCurrentLanguageCode(), "pl");
    EXPECT_EQ(localizer.getDefaultLanguageCode(), "en");
}

// The constructor reads the preferred language, so the override is set before each Localizer is
// built; the region after the dash is ignored, and a language without an enum value, such as sv,
// runs in English.
TEST_F(LocalizerTest, TheDeviceLanguageIsTakenWhenMadeAndUnknownLanguagesRunInEnglish) {
    const struct {
        const char* preferred;
        LanguageType language;
        const char* code;
    } cases[] = {
        {"fr-CA", LanguageType::FRENCH, "fr"},
        {"nb-NO", LanguageType::NORWEGIAN, "nb"},
        {"sv-SE", LanguageType::ENGLISH, "en"},  // Swedish has no table of its own
        {"en-GB", LanguageType::ENGLISH, "en"},
    };
    game_testing::TestApplication application;
    for (const auto& c : cases) {
        tovik::PreferredLanguages::setOverride(c.preferred);
        // A fresh Localizer per case, since the device language is taken only when one is made; no
        // setter is called.
        const Localizer localizer;
        EXPECT_EQ(localizer.getCurrentLanguage(), c.language) << c.preferred;
        EXPECT_EQ(localizer.getCurrentLanguageCode(), c.code) << c.preferred;
        EXPECT_EQ(localizer.getDefaultLanguageCode(), "en") << c.preferred;
    }
}

// French answers from its own table where it has the key and from English where it lacks it; an
// empty French value counts as present, an integer reads as its decimal text, and a key in neither
// table, like the empty key, reads as an empty string.
TEST_F(LocalizerTest, LookupsFallBackToEnglishOnlyForKeysTheLanguageLacks) {
    writeResource("strings/strings-en.plist",
                  plistOf({{"GREETING", stringElement("Hello")},
                           {"ONLY_ENGLISH", stringElement("Only here")},
                           {"UNTRANSLATED", stringElement("Not empty in English")},
                           {"COUNT", "<integer>42</integer>"}}));
    writeResource("strings/strings-fr.plist",
                  plistOf({{"GREETING", stringElement("Bonjour")}, {"UNTRANSLATED", "<string></string>"}}));

    Localizer french;
    french.setCurrentLanguage(LanguageType::FRENCH);
    // Each table is filed under the language its file name carries, not the current one, so this
    // French localizer ends up holding both an English and a French table.
    french.loadStrings("strings/strings-en.plist");
    french.loadStrings("strings/strings-fr.plist");
    EXPECT_EQ(french.getLocalizedString("GREETING"), "Bonjour");
    EXPECT_EQ(french.getLocalizedString("ONLY_ENGLISH"), "Only here");
    EXPECT_EQ(french.getLocalizedString("UNTRANSLATED"), "") << "an empty translation is still a translation";
    EXPECT_EQ(french.getLocalizedString("COUNT"), "42") << "numbers come back as their decimal text";
    EXPECT_EQ(french.getLocalizedString("NOWHERE"), "");
    EXPECT_EQ(french.getLocalizedString(""), "");

    // A language whose table was never loaded reads English throughout.
    Localizer german;
    german.setCurrentLanguage(LanguageType::GERMAN);
    german.loadStrings("strings/strings-en.plist");
    // A file that isn't found adds nothing, so German has no table and every key, UNTRANSLATED
    // included, reads the English value.
    german.loadStrings("strings/strings-de.plist");  // there is none
    EXPECT_EQ(german.getLocalizedString("GREETING"), "Hello");
    EXPECT_EQ(german.getLocalizedString("UNTRANSLATED"), "Not empty in English");
    EXPECT_EQ(german.getLocalizedString("NOWHERE"), "");
}

// XML entities in the stored string decode to their characters, while the brace placeholders and
// the non-ASCII bytes come back unchanged.
TEST_F(LocalizerTest, TextsAreKeptVerbatimPlaceholdersAndEntitiesIncluded) {
    const std::string message = "J'ai marqu\xC3\xA9 {SCORE} points ! id{APP_ID} & <3";
    writeResource("strings/strings-fr.plist",
                  plistOf({{"SHARE_TWITTER_MESSAGE",
                            stringElement("J&apos;ai marqu\xC3\xA9 {SCORE} points ! id{APP_ID} &amp; &lt;3")}}));
    Localizer french;
    french.setCurrentLanguage(LanguageType::FRENCH);
    french.loadStrings("strings/strings-fr.plist");
    EXPECT_EQ(french.getLocalizedString("SHARE_TWITTER_MESSAGE"), message);
}

// Tables merge key by key: after English is loaded twice and then the extra table, A is "second"
// and B keeps "b". The Italian table loads while English is current, yet it is filed under
// Italian, so Italian reads "primo" and falls back to English for B.
TEST_F(LocalizerTest, LaterTablesOverwriteKeyByKeyAndKeepOtherLanguages) {
    writeResource("strings/strings-en.plist", plistOf({{"A", stringElement("first")}, {"B", stringElement("b")}}));
    writeResource("extra/strings-en.plist", plistOf({{"A", stringElement("second")}}));
    writeResource("strings/strings-it.plist", plistOf({{"A", stringElement("primo")}}));

    Localizer localizer;
    localizer.setCurrentLanguage(LanguageType::ENGLISH);
    localizer.loadStrings("strings/strings-it.plist");
    localizer.loadStrings("strings/strings-en.plist");
    localizer.loadStrings("strings/strings-en.plist");  // English twice, as at an English launch
    localizer.loadStrings("extra/strings-en.plist");
    EXPECT_EQ(localizer.getLocalizedString("A"), "second");
    EXPECT_EQ(localizer.getLocalizedString("B"), "b");
    localizer.setCurrentLanguage(LanguageType::ITALIAN);
    EXPECT_EQ(localizer.getLocalizedString("A"), "primo");
    EXPECT_EQ(localizer.getLocalizedString("B"), "b");
}

// The language is the text after the last dash up to the next dot, or to the end if there is none.
// For example, "strings-es.v2.plist" gives es and "strings-pt" gives pt. Korean is current while
// loading to show that the suffix, not the current language, decides.
TEST_F(LocalizerTest, TheTablesLanguageComesFromTheTextAfterTheLastDash) {
    const struct {
        const char* path;
        LanguageType readAs;  // the language in which the text shows
    } cases[] = {
        {"strings/strings-fr.plist", LanguageType::FRENCH},
        {"strings/strings-pt", LanguageType::PORTUGUESE},      // no extension: to the end
        {"my-tables/strings-es.v2.plist", LanguageType::SPANISH},  // the last dash counts
        {"strings/table.plist", LanguageType::ENGLISH},       // no dash: the default language
    };
    for (const auto& c : cases) {
        writeResource(c.path, plistOf({{"KEY", stringElement(c.path)}}));
        Localizer localizer;
        localizer.setCurrentLanguage(LanguageType::KOREAN);
        localizer.loadStrings(c.path);
        localizer.setCurrentLanguage(c.readAs);
        EXPECT_EQ(localizer.getLocalizedString("KEY"), c.path);
        // Nothing else has it: Korean sees it only through the English fallback.
        localizer.setCurrentLanguage(LanguageType::KOREAN);
        // Korean has no table, so the value is visible only when the table was filed as English,
        // the fallback language.
        EXPECT_EQ(localizer.getLocalizedString("KEY"), c.readAs == LanguageType::ENGLISH ? c.path : "") << c.path;
    }
}

// With no search paths set, the resource root's French table wins over the documents copy; Dutch
// exists only in documents, so its lookup reaches there after the resources find nothing.
TEST_F(LocalizerTest, TablesComeFromTheSearchPathsThenTheDocumentsDirectory) {
    // The resources' table wins over a documents copy; the search paths choose among resources.
    writeResource("strings/strings-fr.plist", plistOf({{"WHERE", stringElement("root")}}));
    writeResource("640x960/fr/strings/strings-fr.plist", plistOf({{"WHERE", stringElement("language directory")}}));
    writeDocument("strings/strings-fr.plist", plistOf({{"WHERE", stringElement("documents")}}));
    // Only the documents directory has Dutch.
    writeDocument("strings/strings-nl.plist", plistOf({{"WHERE", stringElement("documents")}}));

    Localizer french;
    french.setCurrentLanguage(LanguageType::FRENCH);
    french.loadStrings("strings/strings-fr.plist");
    EXPECT_EQ(french.getLocalizedString("WHERE"), "root");
    // With these search paths the first directory that holds the file supplies it, so reloading
    // the same relative path reads the language directory's copy and overwrites WHERE.
    tovik::FileUtils::getInstance()->setSearchPaths({"640x960/fr", "640x960"});
    french.loadStrings("strings/strings-fr.plist");
    EXPECT_EQ(french.getLocalizedString("WHERE"), "language directory");

    Localizer dutch;
    dutch.setCurrentLanguage(LanguageType::DUTCH);
    dutch.loadStrings("strings/strings-nl.plist");
    EXPECT_EQ(dutch.getLocalizedString("WHERE"), "documents");
}

// An unknown suffix, truncated XML, an array-rooted plist, a directory and an empty path each load
// nothing, so KEY keeps the value the first table gave it.
TEST_F(LocalizerTest, MissingOrBrokenTablesLeaveTheTextsAsTheyWere) {
    writeResource("strings/strings-en.plist", plistOf({{"KEY", stringElement("kept")}}));
    writeResource("strings/broken-en.plist", "<plist><dict><key>KEY</key><string>cut off");
    writeResource("strings/array-en.plist",
                  "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>x</string></array></plist>");

    Localizer localizer;
    localizer.setCurrentLanguage(LanguageType::ENGLISH);
    localizer.loadStrings("strings/strings-en.plist");
    localizer.loadStrings("strings/strings-xx.plist");
    localizer.loadStrings("strings/broken-en.plist");
    localizer.loadStrings("strings/array-en.plist");
    localizer.loadStrings("strings");  // a directory, not a table
    localizer.loadStrings("");
    EXPECT_EQ(localizer.getLocalizedString("KEY"), "kept");
}

// The English table damaged as files get damaged, or removed: it is named in the log with why,
// and adds no text, so the share's text is what a key no table holds gives.
TEST_F(LocalizerTest, ADamagedOrMissingTableIsNamedInTheLogWithWhy) {
    const std::string table = plistOf({{"SHARE_TWITTER_MESSAGE", stringElement("I scored {SCORE}")}});
    std::string utf16 = "\xff\xfe";
    for (char byte : table) utf16 += std::string{byte, '\0'};
    const std::string path = _scratch / "Resources/strings/strings-en.plist";
    enum class InItsPlace { Bytes, Directory, LinkIntoALoop, Nothing };
    const struct {
        const char* what;
        InItsPlace inItsPlace;
        std::string bytes;  // for Bytes
        const char* named;  // how the log names the table, with why
    } cases[] = {
        {"cut", InItsPlace::Bytes, table.substr(0, table.size() / 2),
         "isn't a property list the engine reads: its XML doesn't parse"},
        {"empty", InItsPlace::Bytes, "", "isn't a property list the engine reads"},
        {"in UTF-16", InItsPlace::Bytes, utf16,
         "isn't a property list the engine reads: its XML doesn't parse at line 1"},
        {"a directory", InItsPlace::Directory, "", "is a directory, not a regular file"},
        // Found where it is asked for, not taken for a missing one.
        {"a link to itself", InItsPlace::LinkIntoALoop, "", "can't be read: Too many levels of symbolic links"},
        // Found nowhere, it is named as it was asked for.
        {"removed", InItsPlace::Nothing, "", "strings/strings-en.plist is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the file, directory or link that the previous case left, so each case starts with
        // nothing at the path.
        std::filesystem::remove_all(path);
        if (c.inItsPlace == InItsPlace::Directory) {
            std::filesystem::create_directories(path);
        } else if (c.inItsPlace == InItsPlace::LinkIntoALoop) {
            // A relative link named after itself resolves to itself, so opening it fails with the
            // too-many-links error the case expects rather than looking like a missing file.
            std::filesystem::create_symlink("strings-en.plist", path);
        } else if (c.inItsPlace == InItsPlace::Bytes) {
            writeResource("strings/strings-en.plist", c.bytes);
        }
        Localizer english;
        english.setCurrentLanguage(LanguageType::ENGLISH);
        ::testing::internal::CaptureStderr();
        english.loadStrings("strings/strings-en.plist");
        const std::string said = ::testing::internal::GetCapturedStderr();
        // A missing table is named by the relative path it was asked for; every other case names
        // the full path, followed by the reason.
        const std::string named = c.inItsPlace == InItsPlace::Nothing ? c.named : path + " " + c.named;
        EXPECT_NE(said.find("the string table " + named), std::string::npos) << said;
        EXPECT_NE(said.find(": its texts fall back as missing ones do\n"), std::string::npos) << said;
        // With nothing loaded in any language, the key reads as an empty string.
        EXPECT_EQ(english.getLocalizedString("SHARE_TWITTER_MESSAGE"), "");
    }
}

// A value that holds no text (an array, a dictionary) is a key the table lacks, so the current
// language falls back to English for it, and English to ""; a number or a truth value is its text.
TEST_F(LocalizerTest, AValueThatHoldsNoTextIsAMissingKey) {
    const struct {
        const char* type;
        const char* element;
        const char* text;  // null: the key is missing
    } cases[] = {
        {"array", "<array><string>x</string></array>", nullptr},
        {"dictionary", "<dict><key>x</key><string>y</string></dict>", nullptr},
        {"integer", "<integer>5</integer>", "5"},
        {"boolean", "<true/>", "true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // English holds the message as a string and ONLY_ENGLISH as the element under test, while
        // French holds the message as that element. An array or dictionary leaves French without
        // the key, so the message falls back to English and ONLY_ENGLISH reads empty. An integer
        // or boolean reads as "5" or "true" in both.
        writeResource("strings/strings-en.plist", plistOf({{"SHARE_TWITTER_MESSAGE", stringElement("I scored {SCORE}")},
                                                           {"ONLY_ENGLISH", c.element}}));
        writeResource("strings/strings-fr.plist", plistOf({{"SHARE_TWITTER_MESSAGE", c.element}}));
        Localizer french;
        french.setCurrentLanguage(LanguageType::FRENCH);
        french.loadStrings("strings/strings-en.plist");
        french.loadStrings("strings/strings-fr.plist");
        EXPECT_EQ(french.getLocalizedString("SHARE_TWITTER_MESSAGE"), c.text != nullptr ? c.text : "I scored {SCORE}");
        EXPECT_EQ(french.getLocalizedString("ONLY_ENGLISH"), c.text != nullptr ? c.text : "");
    }
}

// Repeated getInstance calls return the same object, and strings loaded through one call are seen
// through later calls.
TEST_F(LocalizerTest, TheSingletonIsMadeOnceAndKeepsItsTexts) {
    writeResource("strings/strings-en.plist", plistOf({{"SINGLETON_KEY", stringElement("shared")}}));
    Localizer* localizer = Localizer::getInstance();
    ASSERT_NE(localizer, nullptr);
    EXPECT_EQ(Localizer::getInstance(), localizer);
    localizer->loadStrings("strings/strings-en.plist");
    EXPECT_EQ(Localizer::getInstance()->getLocalizedString("SINGLETON_KEY"), "shared");
}

}  // namespace
