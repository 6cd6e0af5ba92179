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

AtomicFile::~AtomicFile() {
    if (_exchanged) {
        dropReplaced();
    } else {
        abandon();
    }
}

void AtomicFile::abandon() {
    if (_descriptor < 0) return;
    unlink(_temporary.c_str());
    close(_descriptor);
    _descriptor = -1;
}

void AtomicFile::closeAll() {
    if (_descriptor >= 0) close(_descriptor);
    if (_replaced >= 0) close(_replaced);
    _descriptor = -1;
    _replaced = -1;
    _exchanged = false;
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

bool AtomicFile::flush(bool replace) {
    // A file replaced keeps the permissions its owner gave it (the file a link leads to, for a
    // link); a new one stays its maker's alone, as mkostemp made it. Never the set-id bits: the
    // new file is the saver's, not the old file's owner's.
    struct stat replaced {};
    if (replace && stat(_path.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode)) {
        fchmod(_descriptor, replaced.st_mode & 0777);
    }
    return fsync(_descriptor) == 0 && fstat(_descriptor, &_written) == 0;
}

bool AtomicFile::commit(bool replace, const std::function<bool()>& mayName) {
    if (_descriptor < 0) {
        errno = _error;
        return false;
    }
    // The caller reports why: the error of the step that failed, not of the clean-up.
    bool done = flush(replace);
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

bool AtomicFile::commitExchanging(const std::function<bool()>& mayName) {
    if (_descriptor < 0 || _exchanged) {
        errno = _descriptor < 0 ? _error : EINVAL;
        return false;
    }
    if (!flush(true) || (mayName && !mayName())) {
        _error = errno;
        abandon();
        errno = _error;
        return false;
    }
    // The file there now, locked before it loses its name, so that no clean-up can take it once
    // it has the temporary one. Best effort: a save that has just named it may still hold it.
    const int before = open(_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (before >= 0) lockExclusive(before, false);
    if (renameat2(AT_FDCWD, _temporary.c_str(), AT_FDCWD, _path.c_str(), RENAME_EXCHANGE) != 0) {
        const int error = errno;
        if (before >= 0) close(before);
        if (error != ENOENT && error != EINVAL) {
            _error = error;
            abandon();
        }
        errno = error;
        return false;
    }
    _exchanged = true;
    struct stat held {};
    struct stat named {};
    if (before >= 0 && fstat(before, &held) == 0 && lstat(_temporary.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
        _replaced = before;
        return true;
    }
    // Another file took the name between the look and the exchange: the one exchanged is opened
    // now.
    if (before >= 0) close(before);
    _replaced = open(_temporary.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (_replaced >= 0) lockExclusive(_replaced, false);
    return true;
}

void AtomicFile::dropReplaced() {
    if (!_exchanged) return;
    // Only the file that was replaced, and only a regular one: nothing else is ever removed.
    struct stat held {};
    struct stat named {};
    if (_replaced >= 0 && fstat(_replaced, &held) == 0 && S_ISREG(held.st_mode) &&
        lstat(_temporary.c_str(), &named) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
        unlink(_temporary.c_str());
    }
    closeAll();
}

bool AtomicFile::putBack() {
    if (!_exchanged) {
        errno = EINVAL;
        return false;
    }
    if (renameat2(AT_FDCWD, _temporary.c_str(), AT_FDCWD, _path.c_str(), RENAME_EXCHANGE) != 0) {
        // The replaced file over the new one, then.
        const bool back = std::rename(_temporary.c_str(), _path.c_str()) == 0;
        const int error = errno;
        closeAll();
        errno = back ? 0 : error;
        return back;
    }
    // What came back from the path is the new file, unless another save named its own there in
    // the meantime: that one is the latest, and goes back to the path.
    struct stat mine {};
    struct stat came {};
    const bool ours = fstat(_descriptor, &mine) == 0 && lstat(_temporary.c_str(), &came) == 0 &&
                      mine.st_dev == came.st_dev && mine.st_ino == came.st_ino;
    if (ours) {
        unlink(_temporary.c_str());
    } else {
        std::rename(_temporary.c_str(), _path.c_str());
    }
    closeAll();
    errno = ours ? 0 : EEXIST;
    return ours;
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
