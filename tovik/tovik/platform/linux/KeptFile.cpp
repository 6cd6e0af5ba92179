#include "tovik/platform/linux/KeptFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tovik/platform/linux/AtomicFile.h"
#include "tovik/platform/linux/PlatformLog.h"
#include "tovik/platform/linux/PlatformPaths.h"
#include "tovik/platform/linux/PropertyList.h"
#include "tovik/platform/linux/RegularFile.h"

namespace tovik {

namespace {

bool exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

std::string fileName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string directoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A name beside file under which the file `read` is kept aside already; empty when none is.
std::string keptAsideAlready(const std::string& file, const struct stat& read) {
    const std::string directory = directoryOf(file);
    const std::string prefix = fileName(file) + ".damaged-";
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) return "";
    std::string found;
    while (const dirent* entry = readdir(listing)) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0) continue;
        const std::string path = directory + "/" + entry->d_name;
        struct stat info {};
        if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && sameFile(info, read)) {
            found = path;
            break;
        }
    }
    closedir(listing);
    return found;
}

// Gives the open file a new name, aside, and never replaces what is there (false, errno EEXIST):
// the same file under a second name where the file system allows it, a copy of its bytes where
// not (or when it has no name left to link to).
bool keepUnder(int descriptor, const std::string& aside) {
    const std::string open = "/proc/self/fd/" + std::to_string(descriptor);
    if (linkat(AT_FDCWD, open.c_str(), AT_FDCWD, aside.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno == EEXIST) return false;
    AtomicFile copy(aside);
    char buffer[64 * 1024];
    for (off_t offset = 0;;) {
        const ssize_t got = pread(descriptor, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        if (!copy.append(buffer, static_cast<size_t>(got))) return false;
        offset += got;
    }
    return copy.commit(false);
}

}  // namespace

std::string KeptFile::keptAsideName(const std::string& path, std::time_t when) {
    std::tm utc{};
    gmtime_r(&when, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    return path + ".damaged-" + stamp;
}

KeptFile::KeptFile(std::string path) : _path(std::move(path)) {
    struct stat info {};
    if (lstat(_path.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            _file = _path;
        } else {
            platformLog("can't look at stored file %s (%s): defaults used for this run, the file is left as it is",
                        _path.c_str(), std::strerror(errno));
        }
        return;
    }
    if (S_ISREG(info.st_mode)) {
        _file = _path;
        return;
    }
    if (!S_ISLNK(info.st_mode)) {
        platformLog("stored file %s is %s: defaults used for this run, it is left as it is", _path.c_str(),
                    RegularFile::describe(info.st_mode));
        return;
    }
    char resolved[PATH_MAX];
    if (realpath(_path.c_str(), resolved) == nullptr) {
        platformLog(
            "stored file %s is a symbolic link that leads to no file (%s): defaults used for this run, the link is "
            "left as it is",
            _path.c_str(), std::strerror(errno));
        return;
    }
    if (stat(resolved, &info) != 0) {
        platformLog("can't look at %s, where stored file %s leads (%s): defaults used for this run", resolved,
                    _path.c_str(), std::strerror(errno));
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        platformLog(
            "stored file %s is a symbolic link to %s, which is %s: defaults used for this run, both are left as they "
            "are",
            _path.c_str(), resolved, RegularFile::describe(info.st_mode));
        return;
    }
    _file = resolved;
}

KeptFile::Outcome KeptFile::load(size_t maxBytes, const char* expected,
                                 const std::function<bool(const std::string& bytes)>& accept) {
    _keptAsidePath.clear();
    if (isLeftAlone()) return Outcome::LeftAlone;
    // Non-blocking, so that a FIFO or a device put there since the look above can't hold the
    // caller; only a regular file is read.
    const int descriptor = open(_file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        if (errno == ENOENT) return Outcome::Missing;
        platformLog("can't open stored file %s (%s): %s, the file is left as it is", _file.c_str(),
                    std::strerror(errno), leftAloneNow());
        leaveAlone();
        return Outcome::LeftAlone;
    }
    struct stat info {};
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        platformLog("stored file %s is %s: %s, it is left as it is", _file.c_str(), RegularFile::describe(info.st_mode),
                    leftAloneNow());
        close(descriptor);
        leaveAlone();
        return Outcome::LeftAlone;
    }
    if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > maxBytes) {
        const std::string why = "is larger than " + std::to_string(maxBytes) + " bytes";
        const Outcome outcome = keepAside(descriptor, why.c_str());
        close(descriptor);
        return outcome;
    }
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    std::string bytes(static_cast<size_t>(info.st_size), '\0');
    errno = 0;
    const size_t got = RegularFile::readInto(descriptor, bytes.data(), bytes.size());
    const int error = errno;
    if (got < bytes.size() && error != 0) {
        close(descriptor);
        platformLog("can't read stored file %s (%s): %s, the file is left as it is", _file.c_str(),
                    std::strerror(error), leftAloneNow());
        leaveAlone();
        return Outcome::LeftAlone;
    }
    // A file that shrank while it was read is judged on what it held.
    bytes.resize(got);
    Outcome outcome = Outcome::Loaded;
    if (!accept(bytes)) {
        // The file that was read is kept aside, whatever the name holds by now.
        const std::string why = std::string("doesn't read as ") + expected;
        outcome = keepAside(descriptor, why.c_str());
    }
    close(descriptor);
    return outcome;
}

KeptFile::Outcome KeptFile::loadDictionary(PropertyListObject::Dictionary& entries) {
    entries.clear();
    return load(PropertyList::kMaxFileBytes, "a property-list dictionary", [&entries](const std::string& bytes) {
        PropertyListObject root;
        if (!PropertyList::parse(bytes.data(), bytes.size(), root) ||
            root.kind() != PropertyListObject::Kind::Dictionary) {
            return false;
        }
        entries = std::move(root.entries());
        return true;
    });
}

KeptFile::Outcome KeptFile::keepAside(int descriptor, const char* why) {
    struct stat read {};
    if (fstat(descriptor, &read) != 0) {
        platformLog("stored file %s %s and can't be moved aside (%s): %s, it is left as it is", _file.c_str(), why,
                    std::strerror(errno), leftAloneNow());
        leaveAlone();
        return Outcome::Damaged;
    }
    // Found damaged again before a save replaced it (a run that ended first), or kept aside by
    // another copy of the game meanwhile: kept already.
    const std::string already = keptAsideAlready(_file, read);
    if (!already.empty()) {
        _keptAsidePath = already;
        platformLog("stored file %s %s: kept as %s already, %s", _file.c_str(), why, fileName(already).c_str(),
                    keptAsideNow());
        return Outcome::KeptAside;
    }
    // A file that took the damaged one's place since it was read (another copy's save) is no
    // file this run has read: it is neither kept aside nor saved over.
    struct stat named {};
    const bool looked = lstat(_file.c_str(), &named) == 0;
    const bool gone = !looked && errno == ENOENT;
    if (!looked && !gone) {
        platformLog("stored file %s %s and can't be moved aside (%s): %s, it is left as it is", _file.c_str(), why,
                    std::strerror(errno), leftAloneNow());
        leaveAlone();
        return Outcome::Damaged;
    }
    if (looked && !sameFile(named, read)) {
        platformLog("stored file %s %s, and another file has taken its place since it was read: %s, the new file is "
                    "left as it is",
                    _file.c_str(), why, leftAloneNow());
        leaveAlone();
        return Outcome::Damaged;
    }
    // A file the path names itself is moved aside, so that the next launch starts afresh even if
    // this run saves nothing. One behind a link stays where it is, for the link to keep leading
    // to a file the next save writes through: it gets a second name instead, as does one that
    // has gone from its name since it was read.
    bool moved = !gone && _file == _path;
    // Kept, never overwritten: a second damaged file found in the same second gets a number.
    const std::string stamped = keptAsideName(_file, std::time(nullptr));
    std::string aside = stamped;
    bool kept = false;
    for (int n = 2; !kept && n <= 1000; ++n) {
        if (moved) {
            kept = renameat2(AT_FDCWD, _file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0;
            // A file system that can't rename without replacing: a second name, as for a link.
            if (!kept && errno == EINVAL) {
                moved = false;
                kept = keepUnder(descriptor, aside);
            }
        } else {
            kept = keepUnder(descriptor, aside);
        }
        if (!kept && errno != EEXIST) break;
        if (!kept) aside = stamped + "-" + std::to_string(n);
    }
    if (!kept) {
        platformLog("stored file %s %s and can't be moved aside (%s): %s, it is left as it is", _file.c_str(), why,
                    std::strerror(errno), leftAloneNow());
        leaveAlone();
        return Outcome::Damaged;
    }
    struct stat moving {};
    if (moved && (lstat(aside.c_str(), &moving) != 0 || !sameFile(moving, read))) {
        // Another file took the name between the look above and the rename: it goes back.
        const bool back = renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, _file.c_str(), RENAME_NOREPLACE) == 0;
        platformLog("stored file %s %s, and another file has taken its place since it was read: %s, the new file is "
                    "left as it is%s%s",
                    _file.c_str(), why, leftAloneNow(), back ? "" : " under the name ",
                    back ? "" : fileName(aside).c_str());
        leaveAlone();
        return Outcome::Damaged;
    }
    _keptAsidePath = aside;
    if (moved) {
        platformLog("stored file %s %s: kept as %s, %s", _file.c_str(), why, fileName(aside).c_str(), keptAsideNow());
    } else {
        platformLog("stored file %s %s: kept as %s, %s; the next save replaces the file", _file.c_str(), why,
                    fileName(aside).c_str(), keptAsideNow());
    }
    return Outcome::KeptAside;
}

bool KeptFile::save(const std::string& bytes) {
    if (isLeftAlone()) {
        platformLog("%s isn't saved: it was left as it is at loading", _path.c_str());
        return false;
    }
    if (_leftAloneBySave) {
        _leftAloneBySave = false;
        platformLog("%s isn't saved: it was left as it is when read again; the next save tries again", _path.c_str());
        return false;
    }
    // What has taken the file's place since it was looked at is left alone too: looked for once
    // the bytes are on disk, just before they take the file's name.
    mode_t found = 0;
    const auto stillAFileOrNothing = [this, &found] {
        struct stat info {};
        if (lstat(_file.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return true;
        found = info.st_mode;
        errno = EEXIST;
        return false;
    };
    AtomicFile file(_file);
    if (file.append(bytes.data(), bytes.size()) && file.commit(true, stillAFileOrNothing)) return true;
    if (found != 0) {
        platformLog("%s isn't saved: %s is now %s, and it is left as it is", _path.c_str(), _file.c_str(),
                    RegularFile::describe(found));
        return false;
    }
    platformLog("can't save %s: %s; the previous file is unchanged", _file.c_str(), std::strerror(errno));
    return false;
}

bool KeptFile::create(const std::string& bytes) {
    if (isLeftAlone() || exists(_file)) {
        errno = EEXIST;
        return false;
    }
    if (AtomicFile::create(_file, bytes.data(), bytes.size())) return true;
    const int error = errno;
    if (error != EEXIST) platformLog("can't save %s: %s", _file.c_str(), std::strerror(error));
    errno = error;
    return false;
}

int KeptFile::removeStaleTemporaryFiles(const std::string& directory) {
    int removed = AtomicFile::removeStaleTemporaryFiles(directory);
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) return removed;
    while (const dirent* entry = readdir(listing)) {
        const std::string path = directory + "/" + entry->d_name;
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) continue;
        // A file kept behind a link is saved beside the file the link leads to.
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved) == nullptr || stat(resolved, &info) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        removed += AtomicFile::removeStaleTemporaryFiles(directoryOf(resolved), fileName(resolved));
    }
    closedir(listing);
    return removed;
}

std::string KeptFile::directory(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT && PlatformPaths::makeDirectories(path)) return path;
        platformLog("can't make stored directory %s (%s): nothing is written in it", path.c_str(), std::strerror(errno));
        return "";
    }
    if (S_ISDIR(info.st_mode)) return path;
    if (!S_ISLNK(info.st_mode)) {
        platformLog("stored directory %s is %s: nothing is written in it, it is left as it is", path.c_str(),
                    RegularFile::describe(info.st_mode));
        return "";
    }
    if (stat(path.c_str(), &info) != 0) {
        platformLog(
            "stored directory %s is a symbolic link that leads to no directory (%s): nothing is written in it, the "
            "link is left as it is",
            path.c_str(), std::strerror(errno));
        return "";
    }
    if (!S_ISDIR(info.st_mode)) {
        char resolved[PATH_MAX];
        platformLog(
            "stored directory %s is a symbolic link to %s, which is %s: nothing is written in it, both are left as "
            "they are",
            path.c_str(), realpath(path.c_str(), resolved) != nullptr ? resolved : "?",
            RegularFile::describe(info.st_mode));
        return "";
    }
    return path;
}

bool KeptFile::readDictionaryAgain(PropertyListObject::Dictionary& entries) {
    if (isLeftAlone()) return false;
    _leftAloneBySave = false;
    if (!_keptAsidePath.empty()) {
        struct stat now {};
        struct stat aside {};
        if (stat(_file.c_str(), &now) == 0 && stat(_keptAsidePath.c_str(), &aside) == 0 && sameFile(now, aside)) {
            return false;
        }
    }
    // Read as at loading, so that a file damaged since is kept aside and named in the log before
    // the save replaces it. One that can't be read now, or can't be kept aside, is left alone by
    // the next save only (logged); the save after it looks again.
    const std::string file = _file;
    const std::string keptBefore = _keptAsidePath;
    PropertyListObject::Dictionary stored;
    _readingAgain = true;
    const Outcome outcome = loadDictionary(stored);
    _readingAgain = false;
    if (outcome != Outcome::KeptAside) _keptAsidePath = keptBefore;
    if (outcome == Outcome::LeftAlone || outcome == Outcome::Damaged) {
        _file = file;
        _leftAloneBySave = true;
    }
    if (outcome != Outcome::Loaded) return false;
    entries = std::move(stored);
    return true;
}

bool KeptFile::saveDictionary(const PropertyListObject::Dictionary& entries) {
    std::string xml;
    size_t replaced = 0;
    if (!PropertyList::serialize(PropertyListObject::dictionary(entries), xml, &replaced)) {
        platformLog("can't save %s: it can't be written as a property list; the previous file is unchanged",
                    _path.c_str());
        return false;
    }
    if (replaced > 0) {
        platformLog("%s: %zu character(s) a property list can't hold were written as U+FFFD", _path.c_str(), replaced);
    }
    return save(xml);
}

}  // namespace tovik
