// The application controller's own work: the life-cycle calls it forwards, the device token sent
// to the promotion server, and pushes opening the store.
#include "fixtures/RecordingURLOpener.h"
#include "AppController.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ads/LocalHttpServer.h"
#include "platform/ScratchDirectory.h"
#include "promo/Interstitiel.h"
#include "services/RemoteNotifications.h"
#include "services/ServiceCallLog.h"
#include "tovik/base/AutoreleasePool.h"
#include "tovik/base/PoolManager.h"
#include "tovik/platform/Application.h"
#include "tovik/platform/linux/PlatformPaths.h"
#include "tovik/platform/linux/PreferredLanguages.h"
#include "tovik/platform/linux/PropertyList.h"
#include "tovik/platform/linux/RunLoop.h"
#include "tovik/platform/linux/StandardUserDefaults.h"
#include "tovik/platform/linux/VirtualClock.h"
#include "views/PlatformViewController.h"
#include "zamber/utils/StoreProductViewController.h"
#include "zamber/utils/StoreUtilsApple.h"
#include "zamber/utils/URLOpener.h"

namespace {

using tovik::testing::ScratchDirectory;

class RecordingApplication : public tovik::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override { calls.push_back("background"); }
    void applicationWillEnterForeground() override { calls.push_back("foreground"); }
    std::vector<std::string> calls;
};

using RecordingOpener = RecordingURLOpener;

class AppControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        tovik::PlatformPaths::setHomeDirectory(home.path());
        // pt-BR is the lang value that the token requests below are expected to carry.
        tovik::PreferredLanguages::setOverride("pt-BR");
        tovik::Clock::setCurrent(&clock);
        root = PlatformViewController::create({0, 0, 375, 667});
        PlatformViewController::setRoot(root);
        // URLs the controller opens land in opener.opened, and the tests compare that list.
        URLOpener::setCurrent(&opener);
        StoreUtilsApple::setStoreHost("store.test");
        // With true, a store sheet's load succeeds; the fallback test switches this to false. In
        // the tests below a sheet shows up only after the run loop has run for a second.
        StoreProductViewController::setLoadBehaviour(true, 0.5);
    }

    void TearDown() override {
        // Any token request still pending is waited on first. A further second of the run loop
        // then lets queued work finish before the views and globals it might touch are reset.
        controller.waitForTokenRequest();
        runFor(1);
        root->dismissViewController(false);
        PlatformViewController::setRoot(nullptr);
        tovik::PoolManager::getInstance()->getCurrentPool()->clear();
        URLOpener::setCurrent(nullptr);
        StoreProductViewController::setLoadBehaviour(true, 1);
        Interstitiel::setServerAddress("");
        // Drops the shared defaults so that no stored key carries into the next test.
        tovik::StandardUserDefaults::destroyInstance();
        tovik::Clock::setCurrent(nullptr);
        tovik::PreferredLanguages::setOverride("");
        tovik::PlatformPaths::setHomeDirectory("");
    }

    void runFor(double seconds) {
        // Each pass is one runOnce, so the count is seconds times the clock's refresh rate,
        // rounded to the nearest whole pass; a rate of 60 would make runFor(0.1) six passes.
        const long passes = std::lround(seconds * tovik::Clock::kRefreshRate);
        for (long i = 0; i < passes; ++i) tovik::RunLoop::getMain()->runOnce();
    }

    // Registers the device token with the server and waits for the answer to be stored.
    void registerToken() {
        controller.didRegisterForRemoteNotificationsWithDeviceToken(token);
        // Waiting for the request and then running the loop for a tenth of a second lets the
        // reply's effect be stored before the caller reads the defaults.
        controller.waitForTokenRequest();
        runFor(0.1);
    }

    static std::string stored(const char* key) {
        const auto value = tovik::StandardUserDefaults::getInstance()->objectForKey(key);
        return value ? value->text() : "<none>";
    }

    ScratchDirectory home;
    tovik::VirtualClock clock;
    PlatformViewController* root = nullptr;
    RecordingOpener opener;
    AppController controller;
    // The last byte, 0xff, checks that a byte above 0x7f is written as two digits. Nine bytes, not
    // a multiple of four, also check that the last group may be short.
    const std::vector<uint8_t> token{0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f, 0x60, 0x71, 0xff};
};

TEST_F(AppControllerTest, BackgroundAndForegroundReachTheGameInTurn) {
    RecordingApplication application;
    controller.applicationDidEnterBackground();
    controller.applicationWillEnterForeground();
    controller.applicationDidEnterBackground();
    EXPECT_EQ(application.calls, (std::vector<std::string>{"background", "foreground", "background"}));
}

TEST_F(AppControllerTest, TheTokenIsSentAsHexadecimalDigitsWithTheLanguage) {
    // describe puts four bytes in each block between angle brackets, so nine bytes give 0a1b2c3d,
    // 4e5f6071 and a last block ff; the request instead joins all eighteen digits.
    EXPECT_EQ(RemoteNotifications::describe(token), "<0a1b2c3d 4e5f6071 ff>");
    testhttp::LocalHttpServer server({});
    // This test gives the address with a trailing slash and the next one gives it without; both
    // expect the same path with a single slash.
    Interstitiel::setServerAddress(server.baseURL() + "/");
    registerToken();
    EXPECT_EQ(server.requestedPaths(),
              (std::vector<std::string>{"/iphone/pushnotification/token.php?token=0a1b2c3d4e5f6071ff&lang=pt-BR&app=vantrel"}));
    // The number is stored as the joined digits, without the spaces and brackets of describe.
    EXPECT_EQ(stored(AppController::kTokenNumberKey), "0a1b2c3d4e5f6071ff");
}

// Only a whole 2xx reply of exactly "ok" registers the token; anything else leaves it for the
// next launch, and no reply can hold the application for long or fill its memory.
TEST_F(AppControllerTest, OnlyAnOkReplyRegistersTheToken) {
    const std::string path = "/iphone/pushnotification/token.php?token=0a1b2c3d4e5f6071ff&lang=pt-BR&app=vantrel";
    struct Case {
        const char* name;
        testhttp::Answer answer;
        bool registered;
    } cases[] = {
        {"ok", {200, "ok", "", 0}, true},
        {"another word", {200, "ko", "", 0}, false},
        {"ok with a newline", {200, "ok\n", "", 0}, false},
        {"ok with an error status", {500, "ok", "", 0}, false},
        {"a huge reply", {200, std::string(4 * 1024 * 1024, 'o'), "", 0}, false},
        {"too slow", {200, "ok", "", 7000}, false},
    };
    for (const Case& c : cases) {
        // Cleared before each case so that an "ok" stored by an earlier case can't make a later
        // one pass.
        tovik::StandardUserDefaults::getInstance()->removeObjectForKey(AppController::kTokenValidKey);
        // Each case gets its own server, which answers only the expected path; the huge case sends
        // 4 * 1024 * 1024 = 4,194,304 bytes of 'o'.
        testhttp::LocalHttpServer server({{path, c.answer}});
        Interstitiel::setServerAddress(server.baseURL());
        registerToken();
        // All cases share this one assertion, so the case name is printed with a failure.
        EXPECT_EQ(stored(AppController::kTokenValidKey), c.registered ? "ok" : "<none>") << c.name;
    }
}

TEST_F(AppControllerTest, ARefusedConnectionOrNoServerLeavesTheTokenForTheNextLaunch) {
    int closedPort = 0;
    {
        testhttp::LocalHttpServer gone({});
        // The port is whatever follows the last colon of the base URL. Leaving the block destroys
        // the server, so nothing listens on that port any more.
        closedPort = std::stoi(gone.baseURL().substr(gone.baseURL().rfind(':') + 1));
    }
    Interstitiel::setServerAddress("http://127.0.0.1:" + std::to_string(closedPort));
    registerToken();
    EXPECT_EQ(stored(AppController::kTokenValidKey), "<none>");
    // An empty address is the case with no server at all. Even then the number is stored, while
    // the valid key stays unset.
    Interstitiel::setServerAddress("");
    registerToken();
    EXPECT_EQ(stored(AppController::kTokenValidKey), "<none>");
    EXPECT_EQ(stored(AppController::kTokenNumberKey), "0a1b2c3d4e5f6071ff");
}

TEST_F(AppControllerTest, APushWhileRunningOpensTheItemsWebPage) {
    controller.didReceiveRemoteNotification({{"app", "284882215"}});
    // This push has no app key and opens nothing, so exactly one address is expected.
    controller.didReceiveRemoteNotification({{"other", "1"}});
    EXPECT_EQ(opener.opened, (std::vector<std::string>{"http://store.test/app/id284882215?mt=8"}));
    // A push while running goes only to the web page and never presents a sheet.
    EXPECT_EQ(root->getPresentedViewController(), nullptr);
}

TEST_F(AppControllerTest, ALaunchFromAPushShowsTheStoreSheetAndClosingItDismissesIt) {
    // With false as its second argument the item goes to a store sheet, and nothing is presented
    // until the run loop has run.
    controller.openPush("284882215", false);
    EXPECT_EQ(root->getPresentedViewController(), nullptr) << "the sheet waits for its product";
    runFor(1);
    auto* sheet = dynamic_cast<StoreProductViewController*>(root->getPresentedViewController());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->getItemIdentifier(), "284882215");
    EXPECT_TRUE(opener.opened.empty());
    // Closing the sheet must take it off the root with no further call, and the web page stays
    // unopened.
    sheet->close();
    EXPECT_EQ(root->getPresentedViewController(), nullptr);
}

TEST_F(AppControllerTest, AStoreSheetThatCantLoadFallsBackToTheWebPage) {
    // false makes the sheet's load fail. After a second the test expects no sheet left and the
    // same item's web page opened instead.
    StoreProductViewController::setLoadBehaviour(false, 0.5);
    controller.openPush("42", false);
    runFor(1);
    EXPECT_EQ(root->getPresentedViewController(), nullptr);
    EXPECT_EQ(opener.opened, (std::vector<std::string>{"http://store.test/app/id42?mt=8"}));
}

// A pushed item is outside text. On standard error (an item that isn't a store number is named
// there) and in the service log (a launch from a push is recorded there) it is escaped the same
// way, control characters and bytes that aren't UTF-8 alike, so that neither a terminal nor a
// reader of either takes it for more than text.
TEST_F(AppControllerTest, APushedItemIsEscapedAlikeOnStandardErrorAndInTheServiceLog) {
    // A newline becomes \n, ESC and BEL become \x1b and \x07, and a backslash is doubled. Bytes
    // that aren't valid UTF-8 (cut short, overlong, a surrogate, past the last code point) are
    // written one by one as \xNN, and so is a C1 control encoded as c2 9b. Valid two-, three- and
    // four-byte sequences are kept as they are.
    const struct {
        std::string item;
        std::string written;
    } cases[] = {
        {"12\nvantrel: forged line", "12\\nvantrel: forged line"},
        {"\x1b]0;title\x07\x1b[2J", "\\x1b]0;title\\x07\\x1b[2J"},
        {"back\\slash\r\t", "back\\\\slash\\r\\t"},
        {"\xff\xfe", "\\xff\\xfe"},
        {"cut \xe2\x82", "cut \\xe2\\x82"},
        {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
        {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
        {"beyond \xf4\x90\x80\x80", "beyond \\xf4\\x90\\x80\\x80"},
        {"c1 \xc2\x9b" "2J", "c1 \\xc2\\x9b2J"},
        {"kept \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "kept \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        // Removing the log first leaves only this case's record for readLines to compare.
        std::filesystem::remove(ServiceCallLog::path());
        // Written straight through ServiceCallLog, so the log's escaping is checked apart from the
        // controller's.
        ServiceCallLog::record("push", "launchedFromPush", c.item);
        EXPECT_EQ(ServiceCallLog::readLines(), std::vector<std::string>{"push launchedFromPush " + c.written});
        ::testing::internal::CaptureStderr();
        controller.openPush(c.item, true);
        // The whole message is compared, the trailing newline included.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "vantrel: a push named no store item (" + c.written + "); ignored\n");
    }
    // No case is a store number, so nothing may be opened.
    EXPECT_TRUE(opener.opened.empty());
}

TEST_F(AppControllerTest, PushItemsThatArentStoreNumbersAreIgnored) {
    // Seven non-numbers: empty, a letter, a sign, a space, a path, an address, and 23 digits, more
    // than the 20 an unsigned 64-bit integer can hold. Each is tried with both second arguments.
    for (const char* item : {"", "12a", "-1", "1 2", "../1", "http://evil.test/", "12345678901234567890123"}) {
        controller.openPush(item, true);
        controller.openPush(item, false);
    }
    // A second of the run loop outlasts the time a sheet took to appear above, so a late sheet
    // would be caught.
    runFor(1);
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_EQ(root->getPresentedViewController(), nullptr);
}

// The device token's file is read only when it is a regular file within its cap: a huge one is
// refused unread, kept aside, and a new token's file written; a FIFO in its place never holds the
// launch up and is left where it is, the token made for this run only.
TEST_F(AppControllerTest, TheDeviceTokenFileIsCappedAndNeverWaitedOn) {
    const std::string path = tovik::PlatformPaths::configDirectory() + "/" + RemoteNotifications::kTokenFileName;
    // Sixty-four hex digits, read back as 32 bytes of 0xaa.
    const std::string kept(64, 'a');
    std::filesystem::create_directories(tovik::PlatformPaths::configDirectory());
    std::ofstream(path) << kept << "\n";
    EXPECT_EQ(RemoteNotifications::deviceToken(), std::vector<uint8_t>(32, 0xaa));

    // The same token, followed by (sparse) zeros past the cap.
    std::filesystem::resize_file(path, tovik::PropertyList::kMaxFileBytes + 1);
    const std::vector<uint8_t> fresh = RemoteNotifications::deviceToken();
    EXPECT_NE(fresh, std::vector<uint8_t>(32, 0xaa));
    // 65 bytes is 64 new digits and a newline, so a new file has replaced the huge one at the
    // path.
    EXPECT_EQ(std::filesystem::file_size(path), 65u);
    // A second call reads the written token back instead of making another.
    EXPECT_EQ(RemoteNotifications::deviceToken(), fresh);
    size_t keptAside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(tovik::PlatformPaths::configDirectory())) {
        // The refused file is found by this prefix and keeps its full size; exactly one such file
        // is expected.
        if (entry.path().filename().string().rfind("device-token.damaged-", 0) == 0) {
            EXPECT_EQ(entry.file_size(), tovik::PropertyList::kMaxFileBytes + 1);
            ++keptAside;
        }
    }
    EXPECT_EQ(keptAside, 1u) << "the huge file is kept aside, not overwritten";

    std::filesystem::remove(path);
    // A blocking open of a FIFO for reading waits for a writer, and none ever comes here.
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    // A full 32-byte token is still expected, made for this run.
    EXPECT_EQ(RemoteNotifications::deviceToken().size(), 32u);
    // symlink_status looks at the entry itself, so this checks that the FIFO was left in place and
    // not replaced by a regular file.
    EXPECT_EQ(std::filesystem::symlink_status(path).type(), std::filesystem::file_type::fifo);
}

}  // namespace
