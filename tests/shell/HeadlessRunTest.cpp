#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ads/LocalHttpServer.h"
#include "gamecenter/SignInViewController.h"
#include "settings/Settings.h"
#include "tovik/platform/Image.h"
#include "tovik/platform/linux/KeptFileLock.h"
#include "fixtures/ForeignDirectoryLock.h"
#include "fixtures/GameProcess.h"
#include "fixtures/KilledSave.h"

namespace {

const std::string kExecutable = std::string(TOVIK_BUILD_DIR) + "/vantrel";

int runVantrel(const std::string& arguments) {
    const std::string command = std::string(kWithoutExitLeakCheck) + kExecutable + " " + arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Width and height from a PNG's header, or (0, 0).
std::pair<unsigned, unsigned> pngSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[24] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof(header))) return {0, 0};
    if (header[1] != 'P' || header[2] != 'N' || header[3] != 'G') return {0, 0};
    auto be32 = [&](int at) {
        return (unsigned(header[at]) << 24) | (unsigned(header[at + 1]) << 16) | (unsigned(header[at + 2]) << 8) |
               unsigned(header[at + 3]);
    };
    return {be32(16), be32(20)};
}

class HeadlessRunTest : public GameProcessFolderTest {
protected:
    // A run whose files stay in this test's folder, away from the user's own and from the other
    // tests' runs beside it.
    int runInOwnHome(const std::string& arguments) {
        return runVantrel(arguments + " --home " + (_dir / "home").string());
    }
};

TEST_F(HeadlessRunTest, CountedRunWritesTheLastFrame) {
    const std::string shot = (_dir / "out.png").string();
    const std::string early = (_dir / "early.png").string();
    ASSERT_EQ(runInOwnHome("--headless --frames 120 --screenshot " + shot + " --screenshot 3:" + early), 0);
    EXPECT_EQ(pngSize(shot), std::make_pair(750u, 1334u));
    EXPECT_EQ(pngSize(early), std::make_pair(750u, 1334u));
}

TEST_F(HeadlessRunTest, DeviceChoosesTheFramebufferSize) {
    const std::string shot = (_dir / "tablet.png").string();
    ASSERT_EQ(runInOwnHome("--headless --frames 2 --device tablet --screenshot " + shot), 0);
    EXPECT_EQ(pngSize(shot), std::make_pair(1536u, 2048u));
}

TEST_F(HeadlessRunTest, BadCommandLinesGetUsageAndStatusTwo) {
    for (const char* arguments :
         {"--bogus", "--frames", "--frames 0", "--frames -3", "--frames 12x", "--device watch",
          "--screenshot", "--screenshot 0:x.png", "--screenshot 5:", "extra"}) {
        EXPECT_EQ(runVantrel(std::string("--headless ") + arguments), 2) << arguments;
    }
}

// What the caller hands the program reaches the terminal escaped, its own name in the usage
// included, and a line is written whole however long: a refused --home of 5,000 characters
// keeps its reason.
TEST_F(HeadlessRunTest, TheUsageEscapesTheProgramsNameAndALongReasonIsWrittenWhole) {
    // Called through a link whose name holds an escape sequence and a line of its own.
    std::filesystem::create_symlink(kExecutable, _dir / "van\x1b[2Jtrel\nvantrel: forged");
    const std::string home(5000, 'h');
    const GameProcessOutcome run = runGameProcess(std::string("cd ") + _dir.string() + " && " + kWithoutExitLeakCheck +
                                                  "\"./$(printf 'van\\033[2Jtrel\\nvantrel: forged')\" --home " + home);
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos);
    const std::string reason = "vantrel: --home " + home + ": can't be reached (File name too long)\n";
    EXPECT_EQ(run.output.substr(0, reason.size()), reason);
    const std::string usage = "usage: ./van\\x1b[2Jtrel\\nvantrel: forged [options]\n";
    EXPECT_EQ(run.output.substr(std::min(reason.size(), run.output.size()), usage.size()), usage);
}

TEST_F(HeadlessRunTest, TouchScriptsAreCheckedBeforeTheRun) {
    const std::string good = (_dir / "good.touches").string();
    const std::string bad = (_dir / "bad.touches").string();
    std::ofstream(good) << "1 began 1 10 10\n5 ended 1 10 10\n";
    std::ofstream(bad) << "1 began 1 10\n";
    EXPECT_EQ(runInOwnHome("--headless --frames 10 --touches " + good), 0);
    EXPECT_EQ(runInOwnHome("--headless --frames 10 --touches " + bad), 2);
    EXPECT_EQ(runInOwnHome("--headless --frames 10 --touches " + (_dir / "missing").string()), 2);
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The launch's theme and the world come from the run's seed: one home launched with a few seeds
// sees every theme, another seed builds another world, and the same seed (a replay) the same.
TEST_F(HeadlessRunTest, TheSeedChoosesTheLaunchsThemeAndWorld) {
    const std::string home = (_dir / "home").string();
    std::set<int> themes;
    for (int seed = 1; seed <= 4; ++seed) {
        ASSERT_EQ(runVantrel("--headless --frames 1 --seed " + std::to_string(seed) + " --home " + home), 0) << seed;
        themes.insert(Settings(home + "/documents/settings.plist").getBackground());
    }
    EXPECT_EQ(themes, (std::set<int>{0, 1, 2}));

    // The title screen after the launch, from a fresh home: the theme and the world of the seed.
    // Seeds 2 and 3 both draw the second theme there, so what differs is the world.
    auto title = [this](int seed, const std::string& run) {
        const std::filesystem::path shot = _dir / (run + ".png");
        const std::string arguments = "--headless --frames 20 --seed " + std::to_string(seed) + " --home " +
                                      (_dir / run).string() + " --screenshot " + shot.string();
        EXPECT_EQ(runVantrel(arguments), 0) << arguments;
        return readFile(shot);
    };
    const std::string first = title(2, "first");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(title(2, "again"), first);
    EXPECT_NE(title(3, "other"), first);
}

// The same command draws the same frames in the environment a newcomer has: OpenAL choosing its
// audio backend as on a desktop, and each launch the first on its account (a user home of its
// own), as the audio libraries then do the most set-up of their own. Frame 58 shows the title
// screen's clouds, trees and columns.
TEST_F(HeadlessRunTest, LaunchesInANewcomersEnvironmentDrawTheSameFrames) {
    std::string first;
    for (int launch = 0; launch < 3; ++launch) {
        SCOPED_TRACE(testing::Message() << "launch " << launch);
        const std::filesystem::path account = _dir / ("account" + std::to_string(launch));
        std::filesystem::create_directories(account);
        const std::filesystem::path shot = _dir / ("title" + std::to_string(launch) + ".png");
        const std::string command = std::string(kWithoutExitLeakCheck) + "env -u ALSOFT_DRIVERS -u XDG_CONFIG_HOME HOME='" +
                                    account.string() + "' " + kExecutable + " --headless --frames 60 --home '" +
                                    (account / "game").string() + "' --screenshot 58:'" + shot.string() +
                                    "' >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
        const std::string frame = readFile(shot);
        ASSERT_FALSE(frame.empty());
        if (launch == 0) {
            first = frame;
        } else {
            EXPECT_TRUE(frame == first) << shot << " differs from the first launch's frame";
        }
    }
}

// The launch's theme is drawn against the one the home has stored, so the seed alone replays a
// world only from a fresh home: the log names the stored theme beside the seed, and the seed from
// any home storing that theme starts the same world again.
TEST_F(HeadlessRunTest, TheSeedAndTheStoredThemeTheLogNamesReplayALaunch) {
    auto launch = [this](const std::string& home, const std::string& shot) {
        const std::string arguments = "--headless --frames 40 --seed 5 --home " + (_dir / home).string() +
                                      " --screenshot " + (_dir / shot).string();
        EXPECT_EQ(runVantrel(arguments), 0) << arguments;
        return readFile(_dir / shot);
    };
    auto seedLine = [this](const std::string& home) {
        const std::filesystem::path log = _dir / home / "caches" / "services.log";
        std::string found;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("shell seed ", 0) == 0) found = line;
        }
        std::filesystem::remove(log);
        return found;
    };

    const std::string first = launch("played", "first.png");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(seedLine("played"), "shell seed 5 storedTheme 0");
    // The run's end saved the theme it drew, so the same seed on the same home draws another.
    const int drawn = Settings((_dir / "played" / "documents" / "settings.plist").string()).getBackground();
    const std::string second = launch("played", "second.png");
    EXPECT_NE(second, first);
    EXPECT_EQ(seedLine("played"), "shell seed 5 storedTheme " + std::to_string(drawn));

    // Another home that stores that theme, with nothing else: the second launch again.
    std::filesystem::create_directories(_dir / "replayed" / "documents");
    std::ofstream(_dir / "replayed" / "documents" / "settings.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        << "\t<key>background</key>\n\t<integer>" << drawn << "</integer>\n</dict>\n</plist>\n";
    EXPECT_EQ(launch("replayed", "replayed.png"), second);
}

// A screenshot that can't be written is named, and fails the run, whatever stops it: a folder
// that isn't there, or a file-size limit the write runs into.
TEST_F(HeadlessRunTest, UnwritableScreenshotFailsTheRun) {
    const struct {
        const char* name;
        std::string limit;
        std::filesystem::path shot;
    } cases[] = {
        {"missing folder", "", _dir / "missing" / "x.png"},
        // Below the frame's PNG whether the shell counts the limit in blocks of 512 or of 1024
        // bytes, and above the few small files a launch writes.
        {"file-size limit", "ulimit -f 4 && ", _dir / "x.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GameProcessOutcome run =
            runGameProcess(c.limit + kWithoutExitLeakCheck + kExecutable + " --headless --frames 2 --home " +
                           (_dir / "home").string() + " --screenshot " + c.shot.string());
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("can't write the screenshot " + c.shot.string()), std::string::npos) << run.output;
        EXPECT_FALSE(std::filesystem::exists(c.shot));
    }
}

// Every file in and under directory (links not followed).
std::set<std::filesystem::path> filesUnder(const std::filesystem::path& directory) {
    std::set<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) files.insert(entry.path());
    return files;
}

// A launch removes what killed saves left wherever the game saves: beside its files in the
// documents, the settings and the caches, in the outbox, and beside the file a link among them
// leads to. A person's own files stay, however they are named, and so does what a killed save
// of a file the game doesn't keep left.
TEST_F(HeadlessRunTest, TheLaunchRemovesTemporaryFilesLeftByInterruptedSaves) {
    const std::filesystem::path home = _dir / "home";
    const std::filesystem::path elsewhere = _dir / "elsewhere";
    for (const auto& directory : {home / "documents" / "outbox", home / "config", home / "caches", elsewhere}) {
        std::filesystem::create_directories(directory);
    }
    std::ofstream(elsewhere / "board.plist") << "<plist version=\"1.0\"><dict/></plist>";
    std::filesystem::create_symlink(elsewhere / "board.plist", home / "documents" / "leaderboards.plist");
    const auto before = filesUnder(_dir);
    for (const auto& file : {home / "documents" / "settings.plist", home / "config" / "UserDefaults.plist",
                             home / "caches" / "UserDefault.xml", home / "documents" / "outbox" / "000001-twitter.png",
                             elsewhere / "board.plist"}) {
        ASSERT_TRUE(leaveKilledSave(file)) << file;
    }
    std::set<std::filesystem::path> stale;
    for (const auto& file : filesUnder(_dir)) {
        if (before.count(file) == 0) stale.insert(file);
    }
    ASSERT_EQ(stale.size(), 5u);
    ASSERT_TRUE(leaveKilledSave(elsewhere / "unrelated.plist"));
    std::ofstream(home / "documents" / "keep.tmp") << "mine";
    std::ofstream(home / "documents" / "mynotes.tmp-backup") << "mine";
    std::set<std::filesystem::path> others;
    for (const auto& file : filesUnder(_dir)) {
        if (stale.count(file) == 0) others.insert(file);
    }

    ASSERT_EQ(runVantrel("--headless --frames 1 --home " + home.string()), 0);
    for (const auto& file : stale) EXPECT_FALSE(std::filesystem::exists(file)) << file;
    for (const auto& file : others) EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(file))) << file;
}

std::vector<std::string> readLines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A copy of the game stopped while it holds the lock of a folder the run saves in (the settings'
// or the user defaults'): the run waits for it the longest wait only, then goes on with its
// launch, saves there unguarded and names the folder in its log.
TEST_F(HeadlessRunTest, AFolderAStoppedCopyHoldsDelaysTheRunOnlyAWhile) {
    char longest[32];
    std::snprintf(longest, sizeof longest, "%g",
                  std::chrono::duration<double>(tovik::KeptFileLock::kLongestWait).count());
    const std::pair<const char*, const char*> folders[] = {{"documents", "settings.plist"},
                                                           {"config", "UserDefaults.plist"}};
    for (const auto& [folder, file] : folders) {
        SCOPED_TRACE(folder);
        const std::filesystem::path home = _dir / folder;
        std::filesystem::create_directories(home / folder);
        const tovik::testing::ForeignDirectoryLock stoppedCopy((home / folder).string());
        ASSERT_TRUE(stoppedCopy.isHolding());

        const GameProcessOutcome run = runGameProcess(std::string(kWithoutExitLeakCheck) + kExecutable +
                                                      " --headless --frames 1 --home " + home.string());
        EXPECT_EQ(run.status, 0) << run.output;
        const std::vector<std::string> lines = readLines(home / "caches" / "services.log");
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [](const std::string& line) { return line.rfind("shell launchHeld ", 0) == 0; }));
        EXPECT_NE(run.output.find("can't lock " + (home / folder).string() + " to update "), std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find("(another process has held it for " + std::string(longest) + " s)"),
                  std::string::npos)
            << run.output;
        EXPECT_TRUE(std::filesystem::exists(home / folder / file));
    }
}

// The services' stand-ins and the shell note their calls in the caches directory: the launch
// runs in its order, holds 3.5 s of virtual time (the launch itself takes none), shows a pushed
// item once it is over, and saves the settings when the run ends. Once the promotion server took
// the token, the next launch doesn't register for pushes again.
TEST_F(HeadlessRunTest, TheLaunchRunsInOrderAndRegistersForPushesUntilTheTokenIsTaken) {
    testhttp::LocalHttpServer server({});
    const std::string arguments = "--headless --frames 3 --home " + _dir.string() + " --promotion-server " +
                                  server.baseURL() + " --push 284882215";
    const std::vector<std::string> launch = {
        "push launchedFromPush 284882215",
        "push registerUserNotificationSettings 7",
        "push registerForRemoteNotifications",
        "gamecenter setAuthenticateHandler",
        "analytics startSession HQ2WJ8NLPGZ6XRE9KAUF",
        "offerwall connect 5f0e9a7b-3c2d-4e81-a6f4-97b3d0c5e218 logging=on",
        "shell window 750x1334",
        "shell seed 1 storedTheme 0",
        "shell glview RGB565 depth24stencil8",
        "shell rootViewController",
        "shell loadAd",
        "shell run",
        "shell launchHeld 3.500000",
        "push openPush 284882215 false",
    };
    ASSERT_EQ(runVantrel(arguments), 0);
    std::vector<std::string> lines = readLines(_dir / "caches" / "services.log");
    ASSERT_GE(lines.size(), launch.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + launch.size()), launch);
    EXPECT_EQ(lines.back(), "shell applicationWillTerminate");
    EXPECT_TRUE(std::filesystem::exists(_dir / "documents" / "settings.plist"));
    const std::vector<std::string> requests = server.requestedPaths();
    const auto tokenRequest = std::find_if(requests.begin(), requests.end(), [](const std::string& path) {
        return path.rfind("/iphone/pushnotification/token.php?token=", 0) == 0;
    });
    ASSERT_NE(tokenRequest, requests.end());

    // The server didn't say "ok", so the next launch registers again; once it does, no more.
    std::filesystem::remove(_dir / "caches" / "services.log");
    server.setAnswer(*tokenRequest, {200, "ok", "", 0});
    ASSERT_EQ(runVantrel(arguments), 0);
    lines = readLines(_dir / "caches" / "services.log");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "push registerForRemoteNotifications"), lines.end());

    std::filesystem::remove(_dir / "caches" / "services.log");
    ASSERT_EQ(runVantrel(arguments), 0);
    lines = readLines(_dir / "caches" / "services.log");
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "push registerForRemoteNotifications"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "push registerUserNotificationSettings 7"), lines.end());
}

// The red channel of a screenshot's pixel (x, y from the top left), or -1 when it doesn't read.
int redAt(const std::string& path, int x, int y) {
    auto* image = new tovik::Image();
    int red = -1;
    if (image->initWithImageFile(path) && x < image->getWidth() && y < image->getHeight()) {
        const int channels = image->hasAlpha() ? 4 : 3;
        red = image->getData()[(static_cast<size_t>(y) * image->getWidth() + x) * channels];
    }
    image->release();
    return red;
}

// A launch from a push shows its store sheet over the frame, and a scripted tap on its Done
// button reaches the sheet before the scene and closes it.
TEST_F(HeadlessRunTest, APushedStoreSheetIsDrawnAndItsDoneButtonClosesIt) {
    const std::string touches = (_dir / "done.touches").string();
    std::ofstream(touches) << "80 began 1 44 26\n81 ended 1 44 26\n";
    const std::string before = (_dir / "before.png").string();
    const std::string after = (_dir / "after.png").string();
    ASSERT_EQ(runVantrel("--headless --frames 100 --home " + _dir.string() + " --push 284882215 --touches " + touches +
                         " --screenshot 79:" + before + " --screenshot " + after),
              0);
    EXPECT_GT(redAt(before, 375, 900), 200) << "the sheet is up";
    // Gone after Done: the frame shows the game as a launch without the push does.
    const std::filesystem::path plainHome = _dir / "plain";
    std::filesystem::create_directories(plainHome);
    const std::string plain = (_dir / "plain.png").string();
    ASSERT_EQ(runVantrel("--headless --frames 100 --home " + plainHome.string() + " --screenshot " + plain), 0);
    EXPECT_EQ(redAt(after, 375, 900), redAt(plain, 375, 900)) << "and gone after Done";
}

// With the sign-in screen asked for, the launch presents it, and it is drawn from the first frame
// on, through the launch's fade (frames 1 to 27); a scripted tap on its Cancel dismisses it, and
// the game goes on as a launch without it.
TEST_F(HeadlessRunTest, TheSignInScreenIsDrawnThroughTheLaunchFadeAndCancelDismissesIt) {
    // The default phone: 375 x 667 points, 2 pixels a point.
    const ViewRect card = SignInViewController::cardFrame(375, 667);
    const ViewRect cancel = SignInViewController::cancelButtonFrame(375, 667);
    const int cancelX = static_cast<int>(cancel.x + cancel.width / 2);
    const int cancelY = static_cast<int>(cancel.y + cancel.height / 2);
    const std::string touches = (_dir / "cancel.touches").string();
    std::ofstream(touches) << "80 began 1 " << cancelX << " " << cancelY << "\n81 ended 1 " << cancelX << " " << cancelY
                           << "\n";
    const std::string inFade = (_dir / "fade.png").string();
    const std::string beforeCancel = (_dir / "before.png").string();
    const std::string after = (_dir / "after.png").string();
    const GameProcessOutcome run = runGameProcess(
        std::string("VANTREL_GAMECENTER=sign-in ") + kWithoutExitLeakCheck + kExecutable + " --headless --frames 100 --home " +
        (_dir / "signin").string() + " --touches " + touches + " --screenshot 10:" + inFade + " --screenshot 79:" +
        beforeCancel + " --screenshot " + after);
    ASSERT_EQ(run.status, 0) << run.output;
    // The card's plain ground, beside its title.
    const int x = static_cast<int>(2 * (card.x + 8));
    const int y = static_cast<int>(2 * (card.y + 6));
    EXPECT_GT(redAt(inFade, x, y), 230) << "the card is up in the launch's fade";
    EXPECT_GT(redAt(beforeCancel, x, y), 230) << "and waits";
    EXPECT_NE(run.output.find("The requested operation has been cancelled."), std::string::npos) << run.output;

    const std::string plain = (_dir / "plain.png").string();
    ASSERT_EQ(runInOwnHome("--headless --frames 100 --screenshot " + plain), 0);
    EXPECT_EQ(redAt(after, x, y), redAt(plain, x, y)) << "gone after Cancel";
}

// A promotion server that answers slowly with an error, the way a busy one does: every run quits
// while the fetch is at a different point (connecting, waiting, answered), and every run must end
// cleanly. Built with sanitizers, each run is slower and a use after free aborts it, so fewer do.
// The runs go in lanes side by side, each lane with a server and a home of its own that it uses
// one run at a time, so every run still meets a server busy with it alone, at its own delay.
TEST_F(HeadlessRunTest, QuittingDuringAPromotionFetchEndsCleanlyEveryTime) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr int kRuns = 10;
#else
    constexpr int kRuns = 100;
#endif
    const int lanes = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    const std::string path = "/iphone/pushnotification/interstitiel/interstitiel.xml?app=vantrel";
    std::vector<std::vector<int>> failedRuns(static_cast<size_t>(lanes));
    std::vector<std::thread> threads;
    for (int lane = 0; lane < lanes; ++lane) {
        threads.emplace_back([&, lane] {
            testhttp::Answer busy{500, "busy", ""};
            testhttp::LocalHttpServer server({{path, busy}});
            const std::filesystem::path home = _dir / ("lane-" + std::to_string(lane));
            for (int run = lane; run < kRuns; run += lanes) {
                busy.delayMs = (run % 10) * 10;
                server.setAnswer(path, busy);
                if (runVantrel("--headless --frames 2 --home " + home.string() + " --promotion-server " +
                               server.baseURL()) != 0) {
                    failedRuns[static_cast<size_t>(lane)].push_back(run);
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (const std::vector<int>& failed : failedRuns) {
        for (int run : failed) ADD_FAILURE() << "run " << run << " didn't end cleanly";
    }
}

// A run may end at any frame: in the launch's fade from black (frames 1 to 27), or as a
// promotion page fades in (0.3 s). Whatever the run made is released then; built with
// AddressSanitizer, the run's own exit-time leak check fails the run otherwise.
TEST_F(HeadlessRunTest, RunsEndedEarlyReleaseEverythingTheyMade) {
    for (const int frames : {1, 2, 14, 27}) {
        const GameProcessOutcome run = runGameProcess(std::string(kWithExitLeakCheck) + kExecutable +
                                                      " --headless --frames " + std::to_string(frames) + " --home " +
                                                      _dir.string());
        EXPECT_EQ(run.status, 0) << "--frames " << frames << ": " << run.output;
    }

    // The promotion overlay over the title screen, its picture tapped at tick 61 (the middle of
    // the screen), and the run ended two frames into the page's fade.
    testhttp::LocalHttpServer server({});
    const std::string page = server.baseURL() + "/page";
    server.setAnswer("/iphone/pushnotification/interstitiel/interstitiel.xml?app=vantrel",
                     {200, "Id:7;Repeat:3;Link:" + page + ";Itunesid:;Image:" + server.baseURL() +
                               "/promo.png;Appname:otherapp;\n",
                      ""});
    {
        auto* image = new tovik::Image();
        std::vector<unsigned char> pixels(590 * 300 * 4, 255);
        ASSERT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 590, 300, 8));
        ASSERT_TRUE(image->saveToFile((_dir / "promo.png").string(), false));
        image->release();
        std::ifstream in(_dir / "promo.png", std::ios::binary);
        server.setAnswer("/promo.png", {200, std::string(std::istreambuf_iterator<char>(in), {}), ""});
    }
    const std::string touches = (_dir / "page.touches").string();
    std::ofstream(touches) << "60 began 1 187 333\n61 ended 1 187 333\n";
    const GameProcessOutcome run =
        runGameProcess(std::string(kWithExitLeakCheck) + kExecutable + " --headless --frames 63 --home " +
                       _dir.string() + " --promotion-server " + server.baseURL() + " --touches " + touches);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("opening " + page + " in the browser"), std::string::npos) << "the page opened: " << run.output;
}

}  // namespace
