/*
 * Tests how Application reports its language and target platform from the Linux helpers, how run()
 * depends on the launch callback, and how the application's lifetime ends its own registration and
 * the script engine manager. The preferred-language override, environment variables, current
 * device profile, main RunLoop and ScriptEngineManager are all process-wide, so each test sets
 * what it reads itself and puts back what it changed.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "tovik/base/ScriptEngineManager.h"
#include "tovik/platform/Application.h"
#include "tovik/platform/linux/DeviceProfile.h"
#include "tovik/platform/linux/PreferredLanguages.h"
#include "tovik/platform/linux/RunLoop.h"
#include "tovik/platform/linux/TKDirectorCaller.h"

namespace tovik {
namespace {

// A minimal concrete Application whose launch callback returns the flag given at construction, so
// run() can be driven down both the failing and the succeeding path.
class TestApplication : public Application {
public:
    explicit TestApplication(bool launches) : _launches(launches) {}
    bool applicationDidFinishLaunching() override { return _launches; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

private:
    bool _launches;
};

TEST(ApplicationTest, LanguageOfTheFirstPreferredLanguage) {
    const struct {
        const char* preferred;
        const char* code;
        LanguageType type;
    } cases[] = {
        {"pt-BR", "pt", LanguageType::PORTUGUESE}, {"zh-Hans", "zh", LanguageType::CHINESE},
        {"sv", "sv", LanguageType::ENGLISH},       {"nb", "nb", LanguageType::NORWEGIAN},
        {"en-GB", "en", LanguageType::ENGLISH},    {"pl", "pl", LanguageType::POLISH},
        {"ar", "ar", LanguageType::ARABIC},        {"-", "", LanguageType::ENGLISH},
    };
    // One application serves every row, because the language is read again on each call and
    // follows each new override.
    TestApplication app(true);
    for (const auto& c : cases) {
        PreferredLanguages::setOverride(c.preferred);
        EXPECT_STREQ(app.getCurrentLanguageCode(), c.code) << c.preferred;
        EXPECT_EQ(app.getCurrentLanguage(), c.type) << c.preferred;
    }
    PreferredLanguages::setOverride("");
}

TEST(ApplicationTest, PreferredLanguagesFromTheEnvironment) {
    const struct {
        const char* localeName;
        const char* identifier;
    } cases[] = {
        {"pt_BR.UTF-8", "pt-BR"}, {"C", "en"},        {"POSIX", "en"},  {"C.UTF-8", "en"},
        {"de_DE@euro", "de-DE"},  {"fr", "fr"},       {"", ""},         {"1234", ""},
    };
    for (const auto& c : cases) {
        // The rows show C, POSIX and C.UTF-8 mapping to en, the encoding and the @ modifier being
        // dropped, the underscore becoming a hyphen, and an empty name or one made of digits
        // giving an empty identifier.
        EXPECT_EQ(PreferredLanguages::identifierFromLocaleName(c.localeName), c.identifier) << c.localeName;
    }
    setenv("LANGUAGE", "", 1);
    setenv("LC_ALL", "", 1);
    // With LANGUAGE and LC_ALL empty, LC_MESSAGES is taken ahead of LANG, so only ja-JP is
    // reported.
    setenv("LC_MESSAGES", "ja_JP.UTF-8", 1);
    setenv("LANG", "ru_RU.UTF-8", 1);
    EXPECT_EQ(PreferredLanguages::get(), std::vector<std::string>{"ja-JP"});
    // A non-empty LANGUAGE wins over the other variables; it is split on colons, in order, and
    // each part is converted like a locale name.
    setenv("LANGUAGE", "nb_NO:en", 1);
    EXPECT_EQ(PreferredLanguages::get(), (std::vector<std::string>{"nb-NO", "en"}));
    // An override replaces whatever the environment says.
    PreferredLanguages::setOverride("ko");
    EXPECT_EQ(PreferredLanguages::get(), std::vector<std::string>{"ko"});
    PreferredLanguages::setOverride("");
    unsetenv("LANGUAGE");
    unsetenv("LC_MESSAGES");
    unsetenv("LANG");
    // With nothing set at all, the list falls back to en alone.
    EXPECT_EQ(PreferredLanguages::get(), std::vector<std::string>{"en"});
}

TEST(ApplicationTest, TargetPlatformFollowsTheDevice) {
    TestApplication app(true);
    // ASSERT ends the test if the profile is not accepted, because the platform check after it
    // would then be meaningless.
    ASSERT_TRUE(DeviceProfile::setCurrent("tablet"));
    EXPECT_EQ(app.getTargetPlatform(), TargetPlatform::TABLET);
    ASSERT_TRUE(DeviceProfile::setCurrent("phone-4"));
    EXPECT_EQ(app.getTargetPlatform(), TargetPlatform::PHONE);
    // An unknown name is refused and leaves the current profile as it was.
    EXPECT_FALSE(DeviceProfile::setCurrent("watch"));
    EXPECT_EQ(DeviceProfile::current().name, "phone-4");
    DeviceProfile::setCurrent("phone-4.7");
}

TEST(ApplicationTest, RunStartsTheMainLoopOnlyWhenTheLaunchSucceeds) {
    {
        TestApplication failing(false);
        // Constructing an Application registers it as the instance; the check after the block
        // shows that destroying it clears the registration.
        EXPECT_EQ(Application::getInstance(), &failing);
        EXPECT_EQ(failing.run(), 0);
        // A failed launch still returns 0 but adds no display link to the main run loop.
        EXPECT_EQ(RunLoop::getMain()->getDisplayLinkCount(), 0u);
    }
    EXPECT_EQ(Application::getInstance(), nullptr) << "the registration ends with the instance";
    {
        TestApplication launching(true);
        EXPECT_EQ(launching.run(), 0);
        // A successful launch adds exactly one display link; TKDirectorCaller is destroyed inside
        // the block, while the application is still alive.
        EXPECT_EQ(RunLoop::getMain()->getDisplayLinkCount(), 1u);
        TKDirectorCaller::destroy();
    }
}

// Tells the test when it is deleted.
class DeletionReportingEngine : public ScriptEngineProtocol {
public:
    explicit DeletionReportingEngine(bool* deleted) : _deleted(deleted) {}
    // Writes through the stored pointer, so the bool it points to must outlive the engine.
    ~DeletionReportingEngine() override { *_deleted = true; }
    ScriptType getScriptType() const override { return kScriptTypeNone; }
    void removeScriptObjectByObject(Ref*) override {}
    int sendEvent(ScriptEvent*) override { return 0; }
    bool isCalledFromScript() const override { return false; }
    void setCalledFromScript(bool) override {}

private:
    bool* _deleted;
};

TEST(ApplicationTest, TheApplicationTakesTheScriptEngineManagerDownWithIt) {
    bool engineDeleted = false;
    {
        TestApplication application(true);
        // The manager is handed a raw new engine; the test expects it to be deleted once the
        // application leaves scope.
        ScriptEngineManager::getInstance()->setScriptEngine(new DeletionReportingEngine(&engineDeleted));
    }
    EXPECT_TRUE(engineDeleted) << "the manager went, and the engine it owns with it";
    ScriptEngineManager::destroyInstance();  // when it didn't, the next test must not find the engine
}

}  // namespace
}  // namespace tovik
