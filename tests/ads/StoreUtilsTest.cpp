// Store pages and other applications: the URLs built, what may be opened, the in-game store
// sheet, and xdg-open spawned without a shell.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <thread>

#include "fixtures/RecordingURLOpener.h"
#include "AdsTestSupport.h"
#include "platform/ScratchDirectory.h"
#include "tovik/platform/linux/RunLoop.h"
#include "zamber/utils/StoreProductViewController.h"
#include "zamber/utils/StoreUtilsApple.h"
#include "zamber/utils/URLOpener.h"
#include "zamber/utils/StoreUtils.h"

namespace {

using adstest::AdsWorld;

using RecordingOpener = RecordingURLOpener;

// Each test gets AdsWorld's root controller and runFor, a recording opener installed as the
// current URLOpener, "store.test" as the store host, and store sheets that load successfully one
// second after they are presented.
class StoreUtilsTest : public AdsWorld {
protected:
    void SetUp() override {
        AdsWorld::SetUp();
        // With the recorder installed, every open lands in opener.opened. TearDown resets the
        // current opener to nullptr so that later code cannot reach this fixture's member after it
        // is gone.
        URLOpener::setCurrent(&opener);
        StoreUtilsApple::setStoreHost("store.test");
        StoreProductViewController::setLoadBehaviour(true, 1);
    }
    void TearDown() override {
        // Dismissing without animation clears any sheet a test left presented before the world is
        // torn down.
        root->dismissViewController(false);
        URLOpener::setCurrent(nullptr);
        AdsWorld::TearDown();
    }
    // Returns nullptr both when nothing is presented and when the presented controller is not a
    // store sheet.
    StoreProductViewController* presentedSheet() const {
        return dynamic_cast<StoreProductViewController*>(root->getPresentedViewController());
    }

    // Records each URL opened and answers installed-application queries from its installed list.
    RecordingOpener opener;
};

TEST_F(StoreUtilsTest, TheStorePageOpensOnTheStoreHostForNumericIdentifiersOnly) {
    zamber::utils::StoreUtils::openStore("123456");
    EXPECT_EQ(opener.opened, (std::vector<std::string>{"http://store.test/us/app/id123456?mt=8"}));
    // Empty input, letters, path separators, spaces and a sign are all refused, so none of these
    // adds to opener.opened.
    for (const char* bad : {"", "12a", "1/../2", "123 456", "-1"}) zamber::utils::StoreUtils::openStore(bad);
    EXPECT_EQ(opener.opened.size(), 1u);
    StoreUtilsApple::setStoreHost("bad host/");  // ignored
    // A host containing a space or a slash is not taken, so the one set in SetUp stays.
    EXPECT_EQ(StoreUtilsApple::getStoreHost(), "store.test");
}

TEST_F(StoreUtilsTest, AnInstalledApplicationOpensThroughItsSchemeAndNoSheetShows) {
    // Marking the scheme as installed sends openAppOrInGameStore to "<name>://" instead of to the
    // store sheet.
    opener.installed = {"otherapp"};
    zamber::utils::StoreUtils::openAppOrInGameStore("otherapp", "987");
    EXPECT_EQ(opener.opened, (std::vector<std::string>{"otherapp://"}));
    EXPECT_EQ(root->getPresentedViewController(), nullptr);
    EXPECT_FALSE(StoreUtilsApple::isAppInstalled("other app"));  // no valid scheme
    EXPECT_FALSE(StoreUtilsApple::isAppInstalled(""));
}

TEST_F(StoreUtilsTest, WithoutTheApplicationTheSheetIsUpAtOnceAndLoadsLater) {
    // With nothing installed, no URL is opened. The sheet is presented at once, animated, with its
    // identifier set, before its product has loaded.
    zamber::utils::StoreUtils::openAppOrInGameStore("otherapp", "987");
    EXPECT_TRUE(opener.opened.empty());
    StoreProductViewController* sheet = presentedSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(root->wasLastTransitionAnimated());
    EXPECT_EQ(sheet->getItemIdentifier(), "987");
    EXPECT_FALSE(sheet->isProductLoaded());
    EXPECT_TRUE(sheet->prefersStatusBarHidden());
    EXPECT_EQ(sheet->getView()->getSuperview(), root->getView());
    EXPECT_DOUBLE_EQ(sheet->getView()->getFrame().height, 667);
    // One second is the load delay set in SetUp, so only after it does the sheet report a loaded
    // product.
    runFor(1);
    EXPECT_TRUE(sheet->isProductLoaded());

    sheet->close();  // the root view controller dismisses it, animated
    EXPECT_EQ(root->getPresentedViewController(), nullptr);
    // Closing also takes the sheet's view out of the root's view, leaving it with no subviews.
    EXPECT_TRUE(root->getView()->getSubviews().empty());
}

TEST_F(StoreUtilsTest, AFailedLoadIsLoggedAndTheEmptySheetStays) {
    // The load fails after half a second: the error goes to stderr and the sheet stays presented
    // with no product.
    StoreProductViewController::setLoadBehaviour(false, 0.5);
    StoreUtilsApple::openInGameStore("987");
    testing::internal::CaptureStderr();
    runFor(0.5);
    const std::string log = testing::internal::GetCapturedStderr();
    // Only the start and the end of the message are matched, so the user-info contents between the
    // braces are not pinned.
    EXPECT_NE(log.find("Error StoreErrorDomain Code=0 with User Info {"), std::string::npos) << log;
    EXPECT_NE(log.find("}.\n"), std::string::npos) << log;
    ASSERT_NE(presentedSheet(), nullptr);
    EXPECT_FALSE(presentedSheet()->isProductLoaded());
}

TEST_F(StoreUtilsTest, ASecondSheetWhileOneIsUpIsNotPresented) {
    StoreUtilsApple::openInGameStore("1");
    StoreProductViewController* first = presentedSheet();
    StoreUtilsApple::openInGameStore("2");
    // A second open while a sheet is up leaves the first sheet in place and adds no second view.
    EXPECT_EQ(presentedSheet(), first);
    EXPECT_EQ(root->getView()->getSubviews().size(), 1u);
}

TEST(URLOpenerTest, OnlyPlainHttpAndHttpsURLsCountAsWebURLs) {
    struct Case {
        const char* url;
        bool web;
    };
    // Only lowercase http or https with a host, and printable ASCII with no spaces, quotes,
    // backticks or line breaks, counts. Uppercase schemes, empty hosts, a host starting with a
    // hyphen, user info, empty or out-of-range ports, and UTF-8 bytes are all refused.
    const Case cases[] = {
        {"http://store.test/us/app/id1?mt=8", true},
        {"https://a-b.example:8443/x;y?q=$1&r=(2)#f", true},
        {"http://localhost", true},
        {"ftp://store.test/", false},
        {"file:///etc/passwd", false},
        {"otherapp://", false},
        {"HTTP://store.test/", false},
        {"http://", false},
        {"http://-flag.example/", false},
        {"http://user@host/", false},
        {"http://host:/", false},
        {"http://host:123456/", false},
        {"http://host/a b", false},
        {"http://host/\"quoted\"", false},
        {"http://host/a\nb", false},
        {"http://host/`cmd`", false},
        {"http://host/\xc3\xa9", false},
    };
    for (const Case& c : cases) EXPECT_EQ(URLOpener::isWebURL(c.url), c.web) << c.url;
}

// Runs the main loop's timers and posted work, in real time, until `done` or ten seconds.
void runMainLoopUntil(const std::function<bool()>& done) {
    // The ten-second cap keeps a launcher that never reports from hanging the test, so the
    // caller's later checks fail instead.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        // Timers fire before posted work in each pass, and the 5 ms sleep keeps the loop from
        // spinning while it waits.
        tovik::RunLoop::getMain()->fireDueTimers();
        tovik::RunLoop::getMain()->runPostedWork();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// xdg-open's stand-in: a script that writes its arguments, one per line, to a file.
TEST(XdgOpenLauncherTest, SpawnsTheProgramWithTheURLAsItsOnlyArgumentAndNoShell) {
    tovik::testing::ScratchDirectory scratch;
    const std::string script = scratch / "fake-xdg-open";
    const std::string record = scratch / "arguments";
    {
        std::ofstream out(script);
        // The script writes to record.tmp and then renames it, so the polling reader below never
        // sees a half-written file. Each argument gets its own line.
        out << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " << record << ".tmp\nmv " << record
            << ".tmp " << record << "\n";
    }
    // Mode 0700 makes the script executable, so the launcher can run it directly.
    ASSERT_EQ(chmod(script.c_str(), 0700), 0);
    XdgOpenLauncher launcher(script);

    // A custom scheme is not something this launcher can open.
    EXPECT_FALSE(launcher.canOpenURL("otherapp://"));
    // The URL holds ";", "$IFS" and "$( )", so a shell standing between the launcher and the
    // program would run the touch or the id command. Passed directly as an argument, the string
    // arrives unchanged.
    const std::string url = "http://store.test/a;touch$IFS" + scratch.path() + "/pwned?x=$(id)&y=1";
    ASSERT_TRUE(launcher.openURL(url, nullptr));

    std::string arguments;
    // Polls up to 500 times at 10 ms, about five seconds, for the renamed record to appear, since
    // the program runs apart from the test.
    for (int i = 0; i < 500 && arguments.empty(); ++i) {
        std::ifstream in(record);
        std::stringstream content;
        content << in.rdbuf();
        arguments = content.str();
        if (arguments.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Exactly one line equal to the URL means there was one argument, passed through unchanged.
    EXPECT_EQ(arguments, url + "\n");
    struct stat info;
    // stat failing means the file was never made, so no shell ran the touch in the URL.
    EXPECT_NE(stat((scratch / "pwned").c_str(), &info), 0);

    testing::internal::CaptureStderr();
    // Lets the launcher's timers run out, with their stderr captured and dropped, so no watch
    // timer carries into the next test.
    runMainLoopUntil([] { return tovik::RunLoop::getMain()->getTimerCount() == 0; });
    testing::internal::GetCapturedStderr();
}

// What became of an open is what xdg-open's exit status says, and it is told once the program
// has ended, never before: on standard error for every page and store link (after the line that
// says it is opening), and to the opener's caller.
TEST(XdgOpenLauncherTest, EachOpenIsToldAsTheProgramsExitStatusSays) {
    tovik::testing::ScratchDirectory scratch;
    const std::string url = "http://store.test/us/app/id1?mt=8";
    // Each listed exit status has its own reason text after the script's path. Any other status
    // gives "failed with status N", and a killed program names its signal.
    const struct {
        const char* script;  // the stand-in's body
        const char* reason;  // after the program's name; "" when it opened
    } cases[] = {
        {"exit 0", ""},
        {"sleep 0.3; exit 0", ""},
        {"exit 3", " found no application to open web pages (status 3)"},
        {"exit 4", " couldn't get the browser to open it (status 4)"},
        {"exit 1", " refused the address (status 1)"},
        {"exit 2", " found nothing at the address (status 2)"},
        {"exit 9", " failed with status 9"},
        {"kill -KILL $$", " was ended by signal 9 (Killed)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // Each case writes a new script under the same name, and scratch.write returns its path.
        const std::string script = scratch.write("xdg-open-stand-in", std::string("#!/bin/sh\n") + c.script + "\n");
        ASSERT_EQ(chmod(script.c_str(), 0700), 0);
        XdgOpenLauncher launcher(script);
        // The expected reason starts with the script's path, for example "<path> refused the
        // address (status 1)" for exit 1.
        const std::string reason = *c.reason == '\0' ? "" : script + c.reason;
        std::vector<std::string> answers;
        testing::internal::CaptureStderr();
        // openURL returns true once the program has started, and the callback gets the outcome
        // later.
        ASSERT_TRUE(launcher.openURL(url, [&answers](bool opened, const std::string& why) {
            answers.push_back((opened ? "opened" : "not opened: ") + why);
        }));
        EXPECT_TRUE(answers.empty()) << "nothing is known yet";
        runMainLoopUntil([&answers] { return !answers.empty(); });
        // stderr holds the "opening" line first and then exactly one outcome line, matching what
        // the callback got.
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "vantrel: opening " + url + " in the browser\n" +
                      (reason.empty() ? "vantrel: opened " + url + " in the browser\n"
                                      : "vantrel: can't open " + url + " in the browser: " + reason + "\n"));
        EXPECT_EQ(answers, std::vector<std::string>{reason.empty() ? "opened" : "not opened: " + reason});
        // No timer is left once the outcome has been told, so each case starts with an empty run
        // loop.
        EXPECT_EQ(tovik::RunLoop::getMain()->getTimerCount(), 0u);
    }

    // Refused before anything runs: a program that can't run, an address that isn't a web page's.
    XdgOpenLauncher missing(scratch / "no-such-program");
    // A program that cannot start is reported by its path, followed by the system's error text in
    // parentheses.
    const std::string cantRun = scratch / "no-such-program" + " can't run (No such file or directory)";
    const std::string notWeb = "only http and https addresses open there";
    std::vector<std::string> answers;
    auto note = [&answers](bool opened, const std::string& why) { answers.push_back((opened ? "opened" : "") + why); };
    testing::internal::CaptureStderr();
    // Both opens are refused with false, yet their answers are posted to the main loop rather than
    // given during openURL.
    EXPECT_FALSE(missing.openURL(url, note));
    EXPECT_FALSE(missing.openURL("otherapp://", note));
    EXPECT_TRUE(answers.empty()) << "answered later, never during the call";
    // One pass over the posted work delivers both answers, in call order.
    tovik::RunLoop::getMain()->runPostedWork();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vantrel: can't open " + url + " in the browser: " + cantRun +
                                                          "\nvantrel: can't open otherapp:// in the browser: " + notWeb + "\n");
    EXPECT_EQ(answers, (std::vector<std::string>{cantRun, notWeb}));
}

// The game goes on while the program runs, as long as the browser it starts may take: openURL
// returns and the run loop fires its timers, and the outcome is told only once the program ends.
// The stand-in runs until the test, having seen both, lets it end; should nothing let it end, it
// gives up (and fails) half a minute later, so that a launcher that waits for it fails here.
TEST(XdgOpenLauncherTest, TheRunLoopGoesOnWhileTheProgramRuns) {
    tovik::testing::ScratchDirectory scratch;
    const std::string url = "http://store.test/us/app/id1?mt=8";
    const std::string release = scratch / "release";
    const std::string gaveUp = scratch / "gave-up";
    const std::string script = scratch.write("xdg-open-stand-in", "#!/bin/sh\n"
                                                                  "i=0\n"
                                                                  "while [ ! -e '" + release + "' ]; do\n"
                                                                  "  i=$((i + 1))\n"
                                                                  "  if [ $i -gt 600 ]; then\n"
                                                                  "    touch '" + gaveUp + "'\n"
                                                                  "    exit 5\n"
                                                                  "  fi\n"
                                                                  "  sleep 0.05\n"
                                                                  "done\n");
    ASSERT_EQ(chmod(script.c_str(), 0700), 0);
    XdgOpenLauncher launcher(script);
    std::vector<std::string> answers;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(launcher.openURL(url, [&answers](bool opened, const std::string& why) {
        answers.push_back((opened ? "opened" : "not opened: ") + why);
    }));
    EXPECT_FALSE(std::filesystem::exists(gaveUp)) << "openURL waited for the program";

    // A timer due after the launcher's first looks for the program's end.
    bool ticked = false;
    bool answeredBeforeTheTick = false;
    // When this timer fires, no answer may have come yet, because the program is still waiting for
    // the release file.
    const uint64_t tick = tovik::RunLoop::getMain()->scheduleTimer(3 * XdgOpenLauncher::kWatchSeconds, [&] {
        ticked = true;
        answeredBeforeTheTick = !answers.empty();
    });
    runMainLoopUntil([&ticked] { return ticked; });
    EXPECT_TRUE(ticked);
    EXPECT_FALSE(answeredBeforeTheTick) << "the run loop waited for the program";
    EXPECT_FALSE(std::filesystem::exists(gaveUp)) << "the run loop waited for the program";

    std::ofstream(release).close();
    runMainLoopUntil([&answers] { return !answers.empty(); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vantrel: opening " + url + " in the browser\nvantrel: opened " + url + " in the browser\n");
    EXPECT_EQ(answers, std::vector<std::string>{"opened"});
    // The tick has already fired, so cancelling it finds nothing, and with the launcher done no
    // timer remains.
    EXPECT_FALSE(tovik::RunLoop::getMain()->cancelTimer(tick));
    EXPECT_EQ(tovik::RunLoop::getMain()->getTimerCount(), 0u);
}

// The game ignores SIGXFSZ (a save past a file-size limit fails and is logged instead of ending
// the run); the programs it starts get the signal's default action, as they would from a shell.
TEST(XdgOpenLauncherTest, TheProgramStartsWithSIGXFSZAtItsDefaultAction) {
    // Ignores SIGXFSZ for the test's span and restores the previous action on destruction, so
    // later tests see the signal as before.
    struct IgnoredAsTheGameDoes {
        struct sigaction previous {};
        IgnoredAsTheGameDoes() {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            sigaction(SIGXFSZ, &ignore, &previous);
        }
        ~IgnoredAsTheGameDoes() { sigaction(SIGXFSZ, &previous, nullptr); }
    } ignored;
    tovik::testing::ScratchDirectory scratch;
    const std::string record = scratch / "ignored";
    const std::string script =
        scratch.write("xdg-open-stand-in", "#!/bin/sh\n"
                                           "sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status > '" + record + ".tmp'\n"
                                           "mv '" + record + ".tmp' '" + record + "'\n");
    ASSERT_EQ(chmod(script.c_str(), 0700), 0);
    XdgOpenLauncher launcher(script);
    bool answered = false;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(launcher.openURL("http://store.test/", [&answered](bool, const std::string&) { answered = true; }));
    runMainLoopUntil([&answered] { return answered; });
    testing::internal::GetCapturedStderr();
    std::string ignoredMask = tovik::testing::readFile(record);
    // Strips the newline sed wrote before the value is parsed as hexadecimal.
    if (!ignoredMask.empty() && ignoredMask.back() == '\n') ignoredMask.pop_back();
    ASSERT_FALSE(ignoredMask.empty()) << "the stand-in reported nothing";
    // Signal n is bit n-1 of the mask, so this bit must be clear in the spawned program.
    EXPECT_EQ(std::stoull(ignoredMask, nullptr, 16) & (1ull << (SIGXFSZ - 1)), 0u)
        << "SIGXFSZ is ignored in the program (ignored signals: " << ignoredMask << ")";
}

}  // namespace
