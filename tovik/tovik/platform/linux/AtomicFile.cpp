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

constexpr const char kTemporaryMarker[] = ".tovik-save-";
constexpr size_t kTemporaryMarkerLength = sizeof kTemporaryMarker - 1;
// mkstemp's six letters and digits.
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

bool AtomicFile::isTemporaryName(const std::string& name) {
    // NAME + the marker + six letters and digits, exactly as mkstemp fills them in.
    if (name.size() <= kTemporaryMarkerLength + kTemporarySuffixLength) return false;
    const size_t marker = name.size() - kTemporarySuffixLength - kTemporaryMarkerLength;
    if (name.compare(marker, kTemporaryMarkerLength, kTemporaryMarker) != 0) return false;
    for (size_t i = marker + kTemporaryMarkerLength; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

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

bool AtomicFile::commit(bool replace, const std::function<bool()>& mayName) {
    if (_descriptor < 0) {
        errno = _error;
        return false;
    }
    // A file replaced keeps the permissions its owner gave it (the file a link leads to, for a
    // link); a new one stays its maker's alone, as mkostemp made it. Never the set-id bits: the
    // new file is the saver's, not the old file's owner's.
    struct stat replaced {};
    if (replace && stat(_path.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode)) {
        fchmod(_descriptor, replaced.st_mode & 0777);
    }
    // The caller reports why: the error of the step that failed, not of the clean-up.
    bool done = fsync(_descriptor) == 0;
    // Asked last, so that what took the file's place while the bytes went to disk is seen too.
    if (done && mayName) done = mayName();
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

int AtomicFile::removeStaleTemporaryFiles(const std::string& directory, const std::string& of) {
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) return 0;
    int removed = 0;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (!isTemporaryName(name)) continue;
        if (!of.empty() && name.size() != of.size() + kTemporaryMarkerLength + kTemporarySuffixLength) continue;
        if (!of.empty() && name.compare(0, of.size(), of) != 0) continue;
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
