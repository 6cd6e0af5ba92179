// How a run of the game's executable ends, seen from outside: a terminal's Ctrl-C, a logout or a
// polite kill ends it as closing the window does (the exit-time save included), and what a
// killed run left in the home is cleaned up by the next launch.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/ForeignDirectoryLock.h"
#include "fixtures/GameProcess.h"
#include "tovik/platform/linux/KeptFileLock.h"
#include "tovik/platform/linux/PlatformPaths.h"

namespace {

const std::string kExecutable = std::string(TOVIK_BUILD_DIR) + "/vantrel";

// Starts the game with arguments, its output written to output, with the signals `ignored` set
// to be ignored by its caller (as nohup does); the process id.
pid_t startVantrel(const std::string& arguments, const char* leakCheck = kWithoutExitLeakCheck,
                   const std::string& output = "/dev/null", const std::vector<int>& ignored = {}) {
    const std::string command =
        std::string(leakCheck) + "exec " + kExecutable + " " + arguments + " >" + output + " 2>&1";
    const pid_t pid = fork();
    if (pid == 0) {
        // Kept through both execs: a shell that isn't interactive leaves a signal it was started
        // with ignored as it was.
        for (int number : ignored) signal(number, SIG_IGN);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Waits until `reached` holds or the run ends; false when it ended first.
template <typename Condition>
bool waitWhileRunning(pid_t run, int* status, const Condition& reached) {
    while (!reached()) {
        if (waitpid(run, status, WNOHANG) == run) return false;
        usleep(1000);
    }
    return true;
}

std::vector<std::string> readLines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class EndingTheRunTest : public GameProcessFolderTest {};

// Each signal reaches a headless run that would go on forever, at four moments: while it is
// still launching (its window made, no frame drawn yet), while its launch waits for the lock of a
// folder that another copy of the game, stopped, holds, while the game's own launch loads its
// resources, and once its main loop is running. Every
// time the run ends with status 0 after the exit-time save, as when its window closes, and under
// AddressSanitizer with nothing leaked. The wait for the stopped copy ends with the signal, not
// with its longest wait, and the saves in that folder go ahead unguarded, as the log says.
TEST_F(EndingTheRunTest, TerminationSignalsEndTheRunWithTheExitSaveAtAnyMoment) {
    struct Moment {
        const char* name;
        const char* logLine;     // sent once the services log holds this line
        const char* heldFolder;  // under the home, the folder another process holds locked; or none
        const char* output = nullptr;  // or once the run's output holds this
    };
    const Moment moments[] = {{"launching", "shell window 750x1334", nullptr},
                              {"waiting", "shell run", "documents"},
                              {"loading", nullptr, nullptr, "social: session created"},
                              {"running", "shell launchHeld 3.500000", nullptr}};
    const std::pair<const char*, int> signals[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
    for (const Moment& moment : moments) {
        for (const auto& [name, number] : signals) {
            SCOPED_TRACE(std::string(name) + " while " + moment.name);
            const std::filesystem::path home = _dir / moment.name / name;
            std::unique_ptr<tovik::testing::ForeignDirectoryLock> stoppedCopy;
            if (moment.heldFolder != nullptr) {
                std::filesystem::create_directories(home / moment.heldFolder);
                stoppedCopy = std::make_unique<tovik::testing::ForeignDirectoryLock>(home / moment.heldFolder);
                ASSERT_TRUE(stoppedCopy->isHolding());
            }
            const std::filesystem::path output = _dir / (std::string(moment.name) + "-" + name + ".out");
            const pid_t run = startVantrel("--headless --home " + home.string(), kWithExitLeakCheck, output);
            ASSERT_GT(run, 0);
            int status = 0;
            ASSERT_TRUE(waitWhileRunning(run, &status, [&] {
                return moment.logLine != nullptr ? contains(readLines(home / "caches" / "services.log"), moment.logLine)
                                                 : readText(output).find(moment.output) != std::string::npos;
            })) << "the run ended by itself";
            const auto signalled = std::chrono::steady_clock::now();
            ASSERT_EQ(kill(run, number), 0);
            // How long the wait for the stopped copy lasted once the signal came: until the log
            // says that the update goes ahead without the lock.
            const std::string waitEnded = "(another process holds it and the run is ending)";
            bool exited = false;
            while (moment.heldFolder != nullptr && !exited) {
                if (readText(output).find(waitEnded) != std::string::npos) break;
                exited = waitpid(run, &status, WNOHANG) == run;
                usleep(1000);
            }
            const auto waited = std::chrono::steady_clock::now() - signalled;
            if (!exited) {
                ASSERT_EQ(waitpid(run, &status, 0), run);
            }
            EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
            if (!WIFEXITED(status)) continue;
            EXPECT_EQ(WEXITSTATUS(status), 0);
            const std::vector<std::string> lines = readLines(home / "caches" / "services.log");
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back(), "shell applicationWillTerminate");
            EXPECT_TRUE(std::filesystem::exists(home / "documents" / "settings.plist")) << "saved on the way out";
            if (moment.heldFolder == nullptr) continue;
            EXPECT_FALSE(contains(lines, "shell launchHeld 3.500000")) << "the run went on past its launch";
            const std::string log = readText(output);
            const std::string folder = (home / moment.heldFolder).string();
            EXPECT_NE(log.find("can't lock " + folder + " to update "), std::string::npos) << log;
            EXPECT_NE(log.find(waitEnded), std::string::npos) << log;
            // The wait ended with the signal, not with the longest wait, which had only just begun:
            // well before half of it, however busy the machine.
            EXPECT_LT(waited, tovik::KeptFileLock::kLongestWait / 2)
                << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() << " ms";
        }
    }
}

// A caller may start the game with a termination signal ignored: nohup ignores SIGHUP, and a
// shell that isn't interactive starts its background jobs with SIGINT ignored. The run keeps it
// ignored, as a program that doesn't handle it would: sent during the launch, it changes
// nothing, and the run goes on to its last frame.
TEST_F(EndingTheRunTest, ASignalTheCallerIgnoredStaysIgnored) {
    const std::pair<const char*, int> signals[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
    for (const auto& [name, number] : signals) {
        SCOPED_TRACE(name);
        const std::filesystem::path home = _dir / "ignored" / name;
        const std::filesystem::path shot = _dir / (std::string(name) + "-last.png");
        const pid_t run = startVantrel("--headless --frames 30 --screenshot 30:" + shot.string() + " --home " +
                                           home.string(),
                                       kWithExitLeakCheck, "/dev/null", {number});
        ASSERT_GT(run, 0);
        int status = 0;
        ASSERT_TRUE(waitWhileRunning(run, &status, [&] {
            return contains(readLines(home / "caches" / "services.log"), "shell window 750x1334");
        })) << "the run ended by itself";
        ASSERT_EQ(kill(run, number), 0);
        ASSERT_EQ(waitpid(run, &status, 0), run);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(contains(readLines(home / "caches" / "services.log"), "shell launchHeld 3.500000"));
        EXPECT_TRUE(std::filesystem::exists(shot)) << "the run drew its last frame";
    }
}

// A launch whose sprite sheets take seconds to load (each holds eighty thousand frames besides
// the game's) ends at once on a termination signal, whether it comes during the shell's part of
// the launch (the window just made) or the game's (its services just started, the sheets not
// yet read): the run doesn't load on to the end of the launch first. It ends as always, with
// status 0 after the exit-time save.
TEST_F(EndingTheRunTest, ATerminationSignalEndsASlowLaunchWithoutLoadingOn) {
    const std::filesystem::path resources = _dir / "Resources";
    std::filesystem::copy(std::string(TOVIK_BUILD_DIR) + "/Resources", resources,
                          std::filesystem::copy_options::recursive);
    for (const char* sheet : {"750x1334/UI.plist", "750x1334/en/lang.plist", "750x1334/Object.plist"}) {
        std::string text = readText(resources / sheet);
        const size_t frames = text.find("<key>frames</key>");
        ASSERT_NE(frames, std::string::npos) << sheet;
        const size_t open = text.find("<dict>", frames);
        ASSERT_NE(open, std::string::npos) << sheet;
        std::string padding;
        for (int i = 0; i < 80000; ++i) {
            padding += "<key>padding" + std::to_string(i) +
                       ".png</key><dict><key>frame</key><string>{{0,0},{4,4}}</string><key>offset</key>"
                       "<string>{0,0}</string><key>rotated</key><false/><key>sourceSize</key><string>{4,4}</string>"
                       "</dict>\n";
        }
        text.insert(open + std::string("<dict>").size(), padding);
        std::ofstream(resources / sheet, std::ios::trunc) << text;
    }
    struct Moment {
        const char* name;
        const char* file;  // under the home, or null for the run's output: the file to wait on
        const char* text;  // sent once the file holds this
    };
    const Moment moments[] = {{"shell-launch", "caches/services.log", "shell window 750x1334"},
                              {"game-launch", nullptr, "social: session created"}};
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.name);
        const std::filesystem::path home = _dir / "slow" / moment.name;
        const std::filesystem::path output = _dir / (std::string(moment.name) + ".out");
        const pid_t run =
            startVantrel("--headless --lang en --resources " + resources.string() + " --home " + home.string(),
                         kWithoutExitLeakCheck, output.string());
        ASSERT_GT(run, 0);
        int status = 0;
        const std::filesystem::path watched = moment.file != nullptr ? home / moment.file : output;
        ASSERT_TRUE(waitWhileRunning(run, &status,
                                     [&] { return readText(watched).find(moment.text) != std::string::npos; }))
            << "the run ended by itself: " << readText(output);
        const auto signalled = std::chrono::steady_clock::now();
        ASSERT_EQ(kill(run, SIGTERM), 0);
        ASSERT_EQ(waitpid(run, &status, 0), run);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
        // The sheets alone take over four seconds on a quiet machine; what is left once the
        // signal is seen takes a tenth at most there, under AddressSanitizer too.
        EXPECT_LT(seconds, 2.0);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0) << readText(output);
        const std::vector<std::string> lines = readLines(home / "caches" / "services.log");
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "shell applicationWillTerminate");
        EXPECT_TRUE(std::filesystem::exists(home / "documents" / "settings.plist")) << "saved on the way out";
    }
}

// A killed run's temporary directory stays in the home; the next launch removes it, but not the
// one a run still going holds (this test process stands for such a run).
TEST_F(EndingTheRunTest, TheLaunchRemovesTemporaryDirectoriesOfKilledRuns) {
    std::filesystem::create_directories(_dir / "vantrel-tmp-Ab12Cd");
    std::filesystem::create_directories(_dir / "vantrel-tmp-Xy34Zw");
    std::ofstream(_dir / "vantrel-tmp-Xy34Zw" / "snapshot.png") << "png";
    tovik::PlatformPaths::setHomeDirectory(_dir.string());
    const std::string live = tovik::PlatformPaths::temporaryDirectory();
    ASSERT_FALSE(live.empty());

    const pid_t run = startVantrel("--headless --frames 1 --home " + _dir.string());
    ASSERT_GT(run, 0);
    int status = 0;
    ASSERT_EQ(waitpid(run, &status, 0), run);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(std::filesystem::exists(_dir / "vantrel-tmp-Ab12Cd"));
    EXPECT_FALSE(std::filesystem::exists(_dir / "vantrel-tmp-Xy34Zw"));
    EXPECT_TRUE(std::filesystem::is_directory(live)) << "a live run's directory stays";
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(_dir)) {
        const std::string name = entry.path().filename();
        if (name.rfind("vantrel-tmp-", 0) == 0 && entry.path() != live) left.push_back(name);
    }
    EXPECT_TRUE(left.empty()) << "the run removed its own on the way out: " << left.size();

    tovik::PlatformPaths::removeTemporaryDirectory();
    tovik::PlatformPaths::setHomeDirectory("");
}

}  // namespace
