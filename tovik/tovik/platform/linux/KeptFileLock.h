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
// A thread that already holds the lock of a directory takes it again at once, so an update may
// call another one; such a nested holder must end before the outer one. A directory that can't be
// opened or locked leaves the update unguarded: logged, and the update goes ahead as before.

#include <sys/types.h>

#include <string>

namespace tovik {

class KeptFileLock {
public:
    // Locks the directory holding file, an absolute path (the file needn't exist yet); waits while
    // another holder has it. Nothing for an empty path (a file left alone is never saved).
    explicit KeptFileLock(const std::string& file);
    ~KeptFileLock();
    KeptFileLock(const KeptFileLock&) = delete;
    KeptFileLock& operator=(const KeptFileLock&) = delete;

    // Whether this holder, or an outer one of its thread, holds the lock.
    bool isHeld() const { return _held; }

private:
    int _descriptor = -1;  // the outer holder's open directory; -1 for a nested holder
    dev_t _device = 0;
    ino_t _inode = 0;
    bool _held = false;
};

}  // namespace tovik
