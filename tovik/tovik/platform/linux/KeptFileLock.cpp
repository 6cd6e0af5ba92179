#include "tovik/platform/linux/KeptFileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "tovik/platform/linux/PlatformLog.h"

namespace tovik {

namespace {

using SteadyClock = std::chrono::steady_clock;

// How often a waiting holder tries the lock again, and asks whether the run is ending.
constexpr std::chrono::milliseconds kRetryInterval{2};
// How long the process leaves a directory's lock free after letting go of it, before it takes it
// again, when another process is waiting for it: long enough for that one's next try. Without it
// a copy updating in a loop would take the lock back each time before the others' next try, and
// have them wait out its whole loop. With nobody waiting, the lock is taken again at once.
constexpr std::chrono::milliseconds kLeftFree = 2 * kRetryInterval;

// A process waiting for a directory's lock says so with a lock of another kind on the open
// directory, held while it waits: a shared open-file-description lock (fcntl), which on a local
// file system neither stands in flock's way nor is stood in the way of by it.
struct flock waitingMark(short type) {
    struct flock mark {};
    mark.l_type = type;
    mark.l_whence = SEEK_SET;
    mark.l_start = 0;
    mark.l_len = 1;
    return mark;
}

void sayWaiting(int descriptor, bool waiting) {
    struct flock mark = waitingMark(waiting ? F_RDLCK : F_UNLCK);
    fcntl(descriptor, F_OFD_SETLK, &mark);
}

// Whether another process may be waiting for the lock of the directory open at descriptor: it
// says so, or the file system can't tell.
bool anotherMayWait(int descriptor) {
    struct flock probe = waitingMark(F_WRLCK);
    return fcntl(descriptor, F_OFD_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
}

// What the process holds of one directory's lock.
struct HeldDirectory {
    int heldByProcess = 0;    // holds for the process's life (directoryHeldByProcess)
    std::thread::id turn;     // the thread whose update it is; none between updates
    int depth = 0;            // that thread's holders, nested
    bool guarded = false;     // whether that thread's update holds the lock
    // Another process kept the lock past a holder's wait: until it is found free again, holders
    // don't wait for it.
    bool outlasted = false;
    SteadyClock::time_point letGo;  // when the process last let go of the lock
};

// The one record of the directories the process holds, by device and inode; a process uses a
// handful, and their entries stay. Never destroyed: a thread may still end an update while the
// process exits.
struct Record {
    std::mutex mutex;
    std::condition_variable turnEnded;
    std::map<std::pair<dev_t, ino_t>, HeldDirectory> directories;
};

Record& record() {
    static Record* const instance = new Record;
    return *instance;
}

std::atomic<bool (*)()> s_runEnding{nullptr};

bool runEnding() {
    bool (*const isEnding)() = s_runEnding.load();
    return isEnding != nullptr && isEnding();
}

enum class Outcome { taken, heldTooLong, heldWhileEnding, stillHeld, failed };

// Takes the flock of the open directory at descriptor, trying again while another process holds
// it, until the wait is over. Sets errno for a failure.
Outcome takeLock(int descriptor, bool outlasted, SteadyClock::time_point letGo) {
    if (SteadyClock::now() < letGo + kLeftFree && anotherMayWait(descriptor)) {
        std::this_thread::sleep_until(letGo + kLeftFree);
    }
    const SteadyClock::time_point start = SteadyClock::now();
    SteadyClock::time_point deadline = start + KeptFileLock::kLongestWait;
    bool ending = false;
    bool waiting = false;
    // The mark goes with the wait, however it ends.
    struct Waiting {
        int descriptor;
        bool& waiting;
        ~Waiting() {
            const int error = errno;
            if (waiting) sayWaiting(descriptor, false);
            errno = error;
        }
    } saidWaiting{descriptor, waiting};
    for (;;) {
        if (flock(descriptor, LOCK_EX | LOCK_NB) == 0) return Outcome::taken;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return Outcome::failed;
        if (outlasted) return Outcome::stillHeld;
        if (!waiting) {
            sayWaiting(descriptor, true);
            waiting = true;
        }
        const SteadyClock::time_point now = SteadyClock::now();
        if (!ending && runEnding()) {
            ending = true;
            deadline = std::min(deadline, now + KeptFileLock::kLongestWaitWhileEnding);
        }
        if (now >= deadline) return ending ? Outcome::heldWhileEnding : Outcome::heldTooLong;
        std::this_thread::sleep_for(std::min<SteadyClock::duration>(kRetryInterval, deadline - now));
    }
}

void logUnguarded(const std::string& directory, const std::string& file, const std::string& reason) {
    platformLog("can't lock %s to update %s (%s): a copy of the game saving it at the same time may undo this change",
                directory.c_str(), file.c_str(), reason.c_str());
}

std::string heldTooLongReason() {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", std::chrono::duration<double>(KeptFileLock::kLongestWait).count());
    return std::string("another process has held it for ") + seconds + " s";
}

bool keyOf(int descriptor, std::pair<dev_t, ino_t>& key) {
    struct stat info {};
    if (fstat(descriptor, &info) != 0) return false;
    key = {info.st_dev, info.st_ino};
    return true;
}

}  // namespace

KeptFileLock::KeptFileLock(const std::string& file) {
    size_t slash = file.find_last_of('/');
    if (file.empty() || slash == std::string::npos) return;
    // A name with doubled slashes has its directory named without them.
    while (slash > 0 && file[slash - 1] == '/') --slash;
    const std::string directory = slash == 0 ? "/" : file.substr(0, slash);
    const int descriptor = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat info {};
    if (descriptor < 0 || fstat(descriptor, &info) != 0) {
        // A missing directory holds no file to lose an update of: the save fails on its own.
        if (errno != ENOENT) logUnguarded(directory, file, std::strerror(errno));
        if (descriptor >= 0) close(descriptor);
        return;
    }
    _device = info.st_dev;
    _inode = info.st_ino;

    Record& held = record();
    std::unique_lock<std::mutex> lock(held.mutex);
    HeldDirectory& entry = held.directories[{_device, _inode}];
    const std::thread::id self = std::this_thread::get_id();
    _hasTurn = true;
    if (entry.turn == self) {
        ++entry.depth;
        _held = entry.guarded;
        close(descriptor);
        return;
    }
    // The other threads' updates are short, and their own waits for another process bounded.
    held.turnEnded.wait(lock, [&] { return entry.turn == std::thread::id(); });
    entry.turn = self;
    entry.depth = 1;
    if (entry.heldByProcess > 0) {
        entry.guarded = _held = true;
        close(descriptor);
        return;
    }
    const bool outlasted = entry.outlasted;
    const SteadyClock::time_point letGo = entry.letGo;
    lock.unlock();
    const Outcome outcome = takeLock(descriptor, outlasted, letGo);
    const int error = errno;
    lock.lock();
    entry.guarded = _held = outcome == Outcome::taken;
    entry.outlasted = outcome != Outcome::taken && outcome != Outcome::failed;
    lock.unlock();
    if (_held) {
        _descriptor = descriptor;
        return;
    }
    close(descriptor);
    // The update goes ahead; the thread keeps its turn, so the process's other threads still wait
    // for it.
    switch (outcome) {
        case Outcome::heldTooLong:
            logUnguarded(directory, file, heldTooLongReason());
            break;
        case Outcome::heldWhileEnding:
            logUnguarded(directory, file, "another process holds it and the run is ending");
            break;
        case Outcome::stillHeld:
            logUnguarded(directory, file, "another process still holds it");
            break;
        case Outcome::failed:
        case Outcome::taken:
            logUnguarded(directory, file, std::strerror(error));
            break;
    }
}

KeptFileLock::~KeptFileLock() {
    if (!_hasTurn) return;
    // Closing the only descriptor of the open directory releases the flock, before the next
    // thread's turn tries it.
    if (_descriptor >= 0) close(_descriptor);
    Record& held = record();
    std::lock_guard<std::mutex> lock(held.mutex);
    const auto entry = held.directories.find({_device, _inode});
    if (entry == held.directories.end() || --entry->second.depth > 0) return;
    entry->second.turn = std::thread::id();
    entry->second.guarded = false;
    if (_descriptor >= 0) entry->second.letGo = SteadyClock::now();
    held.turnEnded.notify_all();
}

void KeptFileLock::setRunEnding(bool (*isEnding)()) { s_runEnding = isEnding; }

void KeptFileLock::directoryHeldByProcess(int descriptor) {
    std::pair<dev_t, ino_t> key;
    if (!keyOf(descriptor, key)) return;
    Record& held = record();
    std::lock_guard<std::mutex> lock(held.mutex);
    HeldDirectory& entry = held.directories[key];
    ++entry.heldByProcess;
    entry.outlasted = false;
}

void KeptFileLock::directoryReleasedByProcess(int descriptor) {
    std::pair<dev_t, ino_t> key;
    if (!keyOf(descriptor, key)) return;
    Record& held = record();
    std::lock_guard<std::mutex> lock(held.mutex);
    const auto entry = held.directories.find(key);
    if (entry != held.directories.end() && entry->second.heldByProcess > 0) --entry->second.heldByProcess;
}

}  // namespace tovik
