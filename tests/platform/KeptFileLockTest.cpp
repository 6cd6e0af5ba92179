// The lock a kept file's update takes on its directory: another process's hold is waited for a
// while only, and not at all once the run is ending; the update then goes ahead, logged. The
// process's own holds (nested, its temporary directory's) are taken at once.

#include "tovik/platform/linux/KeptFileLock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "fixtures/ForeignDirectoryLock.h"
#include "platform/ScratchDirectory.h"
#include "tovik/platform/linux/PlatformPaths.h"

namespace {

using tovik::KeptFileLock;
using tovik::testing::ForeignDirectoryLock;
using tovik::testing::ScratchDirectory;

// How often waiting holders asked whether the run is ending; from which ask on the answer is yes
// (0: never).
std::atomic<int> s_asked{0};
std::atomic<int> s_endingFromAsk{0};

bool runEnding() {
    const int ask = ++s_asked;
    return s_endingFromAsk > 0 && ask >= s_endingFromAsk;
}

// What the log says of an update in directory that goes ahead unguarded, for reason.
std::string unguarded(const std::string& directory, const std::string& file, const std::string& reason) {
    return "can't lock " + directory + " to update " + file + " (" + reason + ")";
}

std::string heldTooLong() {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", std::chrono::duration<double>(KeptFileLock::kLongestWait).count());
    return "another process has held it for " + std::string(seconds) + " s";
}

class KeptFileLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_asked = 0;
        s_endingFromAsk = 0;
        KeptFileLock::setRunEnding(runEnding);
    }
    void TearDown() override { KeptFileLock::setRunEnding(nullptr); }

    ScratchDirectory _scratch;
};

// A copy of the game stopped while it holds the lock: the update waits for it the longest wait,
// then goes ahead unguarded and says so; the next ones don't wait for it again, and once it lets
// go the lock is taken as usual.
TEST_F(KeptFileLockTest, AnotherProcesssHoldIsWaitedForAWhileThenGoneAroundUntilItEnds) {
    const std::string file = _scratch / "settings.plist";
    ForeignDirectoryLock other(_scratch.path());
    ASSERT_TRUE(other.isHolding());

    ::testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    {
        const KeptFileLock lock(file);
        EXPECT_FALSE(lock.isHeld());
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, KeptFileLock::kLongestWait);
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(unguarded(_scratch.path(), file, heldTooLong())), std::string::npos) << log;
    EXPECT_GT(s_asked, 0) << "asked nothing while it waited";

    s_asked = 0;
    ::testing::internal::CaptureStderr();
    {
        const KeptFileLock lock(file);
        EXPECT_FALSE(lock.isHeld());
    }
    log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(unguarded(_scratch.path(), file, "another process still holds it")), std::string::npos) << log;
    EXPECT_EQ(s_asked, 0) << "waited for it again";

    other.letGo();
    ::testing::internal::CaptureStderr();
    {
        const KeptFileLock lock(file);
        EXPECT_TRUE(lock.isHeld());
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// The run ending, before the wait or during it, ends the wait: the update goes ahead unguarded
// and the log says why.
TEST_F(KeptFileLockTest, TheRunEndingEndsTheWait) {
    const struct {
        const char* name;
        int endingFromAsk;
    } cases[] = {{"already ending", 1}, {"ending while it waits", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string directory = _scratch / c.name;
        const std::string file = _scratch.write(std::string(c.name) + "/UserDefaults.plist", "");
        ForeignDirectoryLock other(directory);
        ASSERT_TRUE(other.isHolding());
        s_asked = 0;
        s_endingFromAsk = c.endingFromAsk;

        ::testing::internal::CaptureStderr();
        const auto start = std::chrono::steady_clock::now();
        {
            const KeptFileLock lock(file);
            EXPECT_FALSE(lock.isHeld());
        }
        const auto waited = std::chrono::steady_clock::now() - start;
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(unguarded(directory, file, "another process holds it and the run is ending")),
                  std::string::npos)
            << log;
        EXPECT_GE(s_asked, c.endingFromAsk);
        // A save on the way out waits long enough for another copy's save, never the longest
        // wait: well under half of it, however busy the machine.
        EXPECT_LT(waited, KeptFileLock::kLongestWait / 2)
            << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() << " ms";

        // Nothing of the wait stays once the other process is gone.
        other.letGo();
        const KeptFileLock lock(file);
        EXPECT_TRUE(lock.isHeld());
    }
}

// A copy of the game updating one folder's files in a loop, in a process of its own, leaves the
// lock free between its updates long enough for another process waiting for it: the waiter's
// update is guarded, and comes after one or two of the loop's, not after the dozens it makes in
// the time a try in a gap between them takes to come by luck.
TEST_F(KeptFileLockTest, AProcessUpdatingInALoopLetsAWaitingProcessHaveItsTurn) {
    const std::string file = _scratch / "settings.plist";
    // The loop's updates so far, counted where both processes see them.
    void* shared = mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    auto* updates = new (shared) std::atomic<int>(0);
    int stop[2];
    ASSERT_EQ(pipe(stop), 0);
    const pid_t updater = fork();
    if (updater == 0) {
        close(stop[1]);
        fcntl(stop[0], F_SETFL, O_NONBLOCK);
        // Until told to stop (the pipe's end), or a minute: the bound of a hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        char byte = 0;
        while (read(stop[0], &byte, 1) != 0 && std::chrono::steady_clock::now() < deadline) {
            const KeptFileLock lock(file);
            ++*updates;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        _exit(0);
    }
    close(stop[0]);
    while (*updates == 0) std::this_thread::yield();

    ::testing::internal::CaptureStderr();
    const int before = *updates;
    bool held = false;
    int waitedOut = 0;
    {
        const KeptFileLock lock(file);
        waitedOut = *updates - before;
        held = lock.isHeld();
    }
    const std::string log = ::testing::internal::GetCapturedStderr();
    close(stop[1]);
    int status = 0;
    waitpid(updater, &status, 0);
    munmap(shared, sizeof(std::atomic<int>));
    EXPECT_TRUE(held) << log;
    EXPECT_EQ(log, "");
    EXPECT_LE(waitedOut, 10) << "updates of the loop waited out";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Runs body in a process of its own, and returns what it found wrong; or that it was still
// running after a minute, the bound of a hang.
std::string inOwnProcess(const std::function<std::string()>& body) {
    int report[2];
    if (pipe(report) != 0) return "no pipe";
    const pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        const std::string found = body();
        const bool written = write(report[1], found.data(), found.size()) == static_cast<ssize_t>(found.size());
        _exit(written ? 0 : 1);
    }
    close(report[1]);
    if (pid < 0) {
        close(report[0]);
        return "no process";
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            close(report[0]);
            return "still waiting after a minute";
        }
        usleep(10000);
    }
    std::string found;
    char buffer[256];
    for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) found.append(buffer, static_cast<size_t>(n));
    close(report[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) found += " (the process failed: status " + std::to_string(status) + ")";
    return found;
}

// A second holder of a directory the process already holds, in one thread (nested), or through
// the lock the process keeps on its temporary directory, takes it at once.
TEST_F(KeptFileLockTest, TheProcesssOwnHoldsAreTakenAtOnce) {
    const std::string home = _scratch / "home";
    const std::string found = inOwnProcess([&] {
        tovik::PlatformPaths::setHomeDirectory(home);
        std::string wrong;
        const std::string directories[] = {tovik::PlatformPaths::documentsDirectory(),
                                           tovik::PlatformPaths::temporaryDirectory()};
        for (const std::string& directory : directories) {
            if (directory.empty()) return std::string("no directory");
            const KeptFileLock outer(directory + "/snapshot.plist");
            const KeptFileLock nested(directory + "/settings.plist");
            if (!outer.isHeld() || !nested.isHeld()) wrong += directory + " isn't held; ";
        }
        tovik::PlatformPaths::removeTemporaryDirectory();
        return wrong;
    });
    EXPECT_EQ(found, "");
}

}  // namespace
