#include "tovik/platform/linux/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "tovik/platform/linux/PlatformLog.h"

namespace tovik {

namespace {

constexpr const char* kTemporaryMarker = ".tmp-";
constexpr size_t kTemporarySuffixLength = 6;

bool writeAll(int fd, const unsigned char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool lockExclusive(int fd, bool wait) {
    for (;;) {
        if (flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0) return true;
        if (errno != EINTR) return false;
    }
}

bool isTemporaryName(const std::string& name) {
    // NAME + ".tmp-" + six characters from mkstemp.
    const size_t marker = name.rfind(kTemporaryMarker);
    if (marker == std::string::npos || marker == 0 || name.size() != marker + 5 + kTemporarySuffixLength) return false;
    for (size_t i = marker + 5; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

// Removes the temporary file at path unless a save holds it. Its lock is taken first, and the
// name checked to still lead to the locked file: a save renames its file only while holding
// the lock, so what the name leads to can't change between the check and the removal.
bool removeIfStale(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat held {};
    struct stat named {};
    bool removed = false;
    if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && lockExclusive(fd, false) &&
        lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
        removed = unlink(path.c_str()) == 0;
    }
    close(fd);
    return removed;
}

}  // namespace

AtomicFile::AtomicFile(const std::string& path) : _path(path) {
    if (path.empty() || path.back() == '/') {
        _error = EINVAL;
        return;
    }
    // A launch's clean-up that took the new file's lock before this save did has removed it: the
    // save starts again on a new one.
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string pattern = path + kTemporaryMarker + std::string(kTemporarySuffixLength, 'X');
        std::vector<char> temporary(pattern.begin(), pattern.end());
        temporary.push_back('\0');
        const int fd = mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0) {
            _error = errno;
            return;
        }
        struct stat info {};
        if (!lockExclusive(fd, true) || fstat(fd, &info) != 0) {
            _error = errno;
            unlink(temporary.data());
            close(fd);
            return;
        }
        if (info.st_nlink > 0) {
            _descriptor = fd;
            _temporary = temporary.data();
            return;
        }
        close(fd);
    }
    _error = EAGAIN;
}

AtomicFile::~AtomicFile() { abandon(); }

void AtomicFile::abandon() {
    if (_descriptor < 0) return;
    unlink(_temporary.c_str());
    close(_descriptor);
    _descriptor = -1;
}

bool AtomicFile::append(const void* bytes, size_t size) {
    if (_descriptor < 0) {
        errno = _error;
        return false;
    }
    if (size == 0) return true;
    if (bytes == nullptr) {
        errno = EINVAL;
        return false;
    }
    if (!writeAll(_descriptor, static_cast<const unsigned char*>(bytes), size)) {
        _error = errno;
        abandon();
        errno = _error;
        return false;
    }
    return true;
}

bool AtomicFile::commit(bool replace) {
    if (_descriptor < 0) {
        errno = _error;
        return false;
    }
    // The caller reports why: the error of the step that failed, not of the clean-up.
    bool done = fsync(_descriptor) == 0;
    if (done) {
        // Named while the lock is held, so that no clean-up can take the file in between.
        done = replace ? std::rename(_temporary.c_str(), _path.c_str()) == 0
                       : link(_temporary.c_str(), _path.c_str()) == 0;
    }
    if (!done) {
        _error = errno;
        abandon();
        errno = _error;
        return false;
    }
    if (!replace) unlink(_temporary.c_str());
    // Closing a file fsync has already written can't lose its bytes.
    close(_descriptor);
    _descriptor = -1;
    return true;
}

bool AtomicFile::save(const std::string& path, const void* bytes, size_t size, bool replace) {
    if (bytes == nullptr && size > 0) {
        errno = EINVAL;
        return false;
    }
    AtomicFile file(path);
    return file.append(bytes, size) && file.commit(replace);
}

bool AtomicFile::write(const std::string& path, const void* bytes, size_t size) {
    return save(path, bytes, size, true);
}

bool AtomicFile::create(const std::string& path, const void* bytes, size_t size) {
    return save(path, bytes, size, false);
}

int AtomicFile::removeStaleTemporaryFiles(const std::string& directory) {
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) return 0;
    int removed = 0;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (!isTemporaryName(name)) continue;
        const std::string path = directory + "/" + name;
        if (removeIfStale(path)) {
            ++removed;
            platformLog("removed %s, left by an interrupted save", path.c_str());
        }
    }
    closedir(listing);
    return removed;
}

}  // namespace tovik
