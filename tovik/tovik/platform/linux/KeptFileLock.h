#pragma once
// Held while a kept file (KeptFile) is read, changed and saved back, so that copies of the game on
// one home, and threads of one copy, take turns at it and none loses another's change: each
// reads what the one before it saved.
//
// The lock is an exclusive flock on the directory that holds the file: the file itself is
// replaced at every save, so a lock on it would guard nothing, and a lock file beside it would be
// one more file in the player's folders. Locking the directory of the file a symbolic link leads
// to makes every name of the file share one lock, and the kernel drops the lock of a process that
// dies, killed or not. Every kept file in a directory shares the lock; the updates it guards are
// short.
//
// A process that lets go of a directory's lock and wants it again at once (updates in a loop)
// leaves it free a moment first when another process is waiting for it, so that the other gets
// its turn; a waiting process says so while it waits (a shared fcntl lock on the directory).
//
// The process keeps one record of the directories it holds the lock of: its threads take turns
// through it, and the flock is taken once for them all. A thread that already has its turn at a
// directory takes it again at once, so an update may call another one; such a nested holder must
// end before the outer one. A directory the process holds for its whole life (its temporary
// directory) needs no flock of its own.
//
// Another process holding the lock is waited for, but not for long: a copy stopped while it holds
// it (Ctrl-Z, a debugger) would stop every other copy with it. After kLongestWait the update goes
// ahead unguarded, as it does in a directory that can't be opened or locked: logged, naming the
// directory. Until the lock is found free again, later updates there don't wait for it. Once the
// run is ending (setRunEnding), a wait lasts kLongestWaitWhileEnding at most, so that the run ends
// promptly and still lets a copy ending beside it finish its own save.

#include <sys/types.h>

#include <chrono>
#include <string>

namespace tovik {

class KeptFileLock {
public:
    // How long a holder waits, in steady time, while another process holds the lock.
    static constexpr std::chrono::milliseconds kLongestWait{3000};
    // How long it waits at most once the run is ending: long enough for a save, not for a hang.
    static constexpr std::chrono::milliseconds kLongestWaitWhileEnding{250};

    // Locks the directory holding file, an absolute path (the file needn't exist yet); waits while
    // another holder has it, as above. Nothing for an empty path (a file left alone is never saved).
    explicit KeptFileLock(const std::string& file);
    ~KeptFileLock();
    KeptFileLock(const KeptFileLock&) = delete;
    KeptFileLock& operator=(const KeptFileLock&) = delete;

    // Whether the update is guarded: this holder, or an outer one of its thread, holds the lock.
    bool isHeld() const { return _held; }

    // What tells waiting holders that the run is ending (the application's termination request),
    // asked while they wait; nullptr for a run that never says so. Any thread.
    static void setRunEnding(bool (*isEnding)());

    // The process holds the lock of the directory open at descriptor, by that descriptor, until
    // it calls directoryReleasedByProcess (before closing it): kept files in it take turns among
    // the process's threads only. Any thread.
    static void directoryHeldByProcess(int descriptor);
    static void directoryReleasedByProcess(int descriptor);

private:
    int _descriptor = -1;  // the open directory whose flock this holder took; -1 for none
    dev_t _device = 0;
    ino_t _inode = 0;
    bool _hasTurn = false;  // whether this holder counts in its thread's turn at the directory
    bool _held = false;
};

}  // namespace tovik
