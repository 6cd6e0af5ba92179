#include "tovik/platform/linux/KeptFileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "tovik/platform/linux/PlatformLog.h"

namespace tovik {

namespace {

struct HeldDirectory {
    dev_t device;
    ino_t inode;
};

// The directories this thread holds the lock of, outermost first.
thread_local std::vector<HeldDirectory> t_held;

bool heldByThisThread(dev_t device, ino_t inode) {
    return std::any_of(t_held.begin(), t_held.end(),
                       [&](const HeldDirectory& held) { return held.device == device && held.inode == inode; });
}

}  // namespace

KeptFileLock::KeptFileLock(const std::string& file) {
    const size_t slash = file.find_last_of('/');
    if (file.empty() || slash == std::string::npos) return;
    const std::string directory = slash == 0 ? "/" : file.substr(0, slash);
    const int descriptor = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat info {};
    if (descriptor < 0 || fstat(descriptor, &info) != 0) {
        // A missing directory holds no file to lose an update of: the save fails on its own.
        if (errno != ENOENT) {
            platformLog("can't lock %s to update %s (%s): a copy of the game saving it at the same time may undo "
                        "this change",
                        directory.c_str(), file.c_str(), std::strerror(errno));
        }
        if (descriptor >= 0) close(descriptor);
        return;
    }
    _device = info.st_dev;
    _inode = info.st_ino;
    if (heldByThisThread(_device, _inode)) {
        close(descriptor);
        _held = true;
        return;
    }
    while (flock(descriptor, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        platformLog("can't lock %s to update %s (%s): a copy of the game saving it at the same time may undo "
                    "this change",
                    directory.c_str(), file.c_str(), std::strerror(errno));
        close(descriptor);
        return;
    }
    _descriptor = descriptor;
    _held = true;
    t_held.push_back({_device, _inode});
}

KeptFileLock::~KeptFileLock() {
    if (_descriptor < 0) return;
    const auto mine = std::find_if(t_held.begin(), t_held.end(), [this](const HeldDirectory& held) {
        return held.device == _device && held.inode == _inode;
    });
    if (mine != t_held.end()) t_held.erase(mine);
    // Closing the only descriptor of the open directory releases the lock.
    close(_descriptor);
}

}  // namespace tovik
