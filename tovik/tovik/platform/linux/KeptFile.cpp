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

KeptFile::KeptFile(std::string path) : _path(std::move(path)), _maxBytes(PropertyList::kMaxFileBytes) {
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
    _maxBytes = maxBytes;
    // Non-blocking, so that a FIFO or a device put there since the look above can't hold the
    // caller; only a regular file is read.
    const int descriptor = open(_file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        if (errno == ENOENT) {
            _seen = Seen();
            _seenKnown = true;
            return Outcome::Missing;
        }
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
        noteRead(outcome, info);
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
    noteRead(outcome, info);
    return outcome;
}

void KeptFile::noteRead(Outcome outcome, const struct stat& read) {
    if (outcome != Outcome::Loaded && outcome != Outcome::KeptAside) return;
    // A damaged file moved aside leaves nothing at the name; one kept under a second name is
    // still there, for the next save to replace.
    struct stat named {};
    const bool gone = outcome == Outcome::KeptAside && lstat(_file.c_str(), &named) != 0 && errno == ENOENT;
    _seen = gone ? Seen() : seenAs(read);
    _seenKnown = true;
}

RegularFile::Outcome KeptFile::readAsItIs(size_t maxBytes, std::string& bytes) {
    bytes.clear();
    if (isLeftAlone()) return RegularFile::Outcome::Unreadable;
    _maxBytes = maxBytes;
    struct stat read {};
    const RegularFile::Outcome outcome = RegularFile::read(_file, maxBytes, bytes, &read);
    if (outcome == RegularFile::Outcome::Read) noteRead(Outcome::Loaded, read);
    if (outcome == RegularFile::Outcome::Missing) {
        _seen = Seen();
        _seenKnown = true;
    }
    return outcome;
}

KeptFile::Outcome KeptFile::loadDictionary(PropertyListObject::Dictionary& entries) {
    entries.clear();
    return load(PropertyList::kMaxFileBytes, "a property-list dictionary", [this, &entries](const std::string& bytes) {
        PropertyListObject root;
        if (!PropertyList::parse(bytes.data(), bytes.size(), root, _file) ||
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

KeptFile::Seen KeptFile::seenAs(const struct stat& info) {
    Seen seen;
    seen.present = true;
    seen.device = info.st_dev;
    seen.inode = info.st_ino;
    seen.size = info.st_size;
    seen.modified = info.st_mtim;
    return seen;
}

bool KeptFile::isAsSeen(const struct stat& info) const {
    // The same file, unchanged: a save makes a new one, and an edit in place changes the time.
    return _seen.present && info.st_dev == _seen.device && info.st_ino == _seen.inode && info.st_size == _seen.size &&
           info.st_mtim.tv_sec == _seen.modified.tv_sec && info.st_mtim.tv_nsec == _seen.modified.tv_nsec;
}

bool KeptFile::save(const std::string& bytes, const Merge& merge) {
    if (isLeftAlone()) {
        platformLog("%s isn't saved: it was left as it is at loading", _path.c_str());
        return false;
    }
    if (_leftAloneBySave) {
        _leftAloneBySave = false;
        platformLog("%s isn't saved: it was left as it is when read again; the next save tries again", _path.c_str());
        return false;
    }
    // Copies saving again and again meanwhile are merged with a few times, not for ever.
    constexpr int kMostTries = 8;
    std::string writing = bytes;
    bool merged = false;
    for (int tries = 1;; ++tries) {
        std::string found;
        const Try outcome = saveOnce(writing, found);
        if (outcome == Try::Saved) {
            if (merged) {
                platformLog("stored file %s was saved by another copy of the game since this one read it (one of them "
                            "went on without the folder's lock): this save's change is added to what that copy saved",
                            _file.c_str());
            }
            return true;
        }
        if (outcome == Try::Failed) return false;
        if (tries == kMostTries) {
            platformLog("%s isn't saved: other copies of the game saved it again and again meanwhile, and their saves "
                        "are left as they are",
                        _path.c_str());
            return false;
        }
        if (outcome == Try::Retry) continue;
        if (!merge) {
            platformLog("%s isn't saved: another copy of the game saved it since this one read it, and that save is "
                        "left as it is",
                        _path.c_str());
            return false;
        }
        std::string withChange;
        if (!merge(found, withChange)) {
            platformLog("%s isn't saved: another copy of the game saved it since this one read it, and what it saved "
                        "can't take this save's change: it is left as it is, and the next save looks at it again",
                        _path.c_str());
            return false;
        }
        writing = std::move(withChange);
        merged = true;
    }
}

KeptFile::Try KeptFile::saveOnce(const std::string& bytes, std::string& found) {
    // What has taken the file's place since it was read or last saved is looked for once the
    // bytes are on disk, just before they take the file's name: something other than a file is
    // left alone, another copy's file is merged with.
    mode_t other = 0;
    bool replaced = false;
    const auto stillAsSeen = [this, &other, &replaced] {
        struct stat info {};
        const bool there = lstat(_file.c_str(), &info) == 0;
        if (there && !S_ISREG(info.st_mode)) {
            other = info.st_mode;
        } else if (_seenKnown && (there ? !isAsSeen(info) : _seen.present)) {
            replaced = true;
        } else {
            return true;
        }
        errno = EEXIST;
        return false;
    };
    AtomicFile file(_file);
    bool named = file.append(bytes.data(), bytes.size());
    bool exchanged = false;
    if (named && _seenKnown && _seen.present) {
        // The file read is exchanged for the new one, and what was exchanged looked at after.
        named = exchanged = file.commitExchanging(stillAsSeen);
        if (!named && errno == ENOENT && other == 0 && !replaced) {
            // Gone since the look just before: nothing to replace.
            _seen = Seen();
            return Try::Retry;
        }
        // A file system that can't exchange names: the look just before the rename is all there is.
        if (!named && errno == EINVAL && other == 0 && !replaced) named = file.commit(true, stillAsSeen);
    } else if (named) {
        // Where nothing was, a file another copy has made since is never replaced.
        named = file.commit(!_seenKnown, stillAsSeen);
        if (!named && errno == EEXIST && other == 0) replaced = true;
    }
    if (exchanged) {
        struct stat was {};
        const bool regular = file.replaced() >= 0 && fstat(file.replaced(), &was) == 0 && S_ISREG(was.st_mode);
        if (regular && isAsSeen(was)) {
            file.dropReplaced();
            _seen = seenAs(file.written());
            return Try::Saved;
        }
        if (!regular) {
            // Something other than a file took the name just before the exchange: it gets it back.
            struct stat taken {};
            lstat(file.temporaryPath().c_str(), &taken);
            file.putBack();
            platformLog("%s isn't saved: %s is now %s, and it is left as it is", _path.c_str(), _file.c_str(),
                        RegularFile::describe(taken.st_mode));
            return Try::Failed;
        }
        // Another copy's file: read while it is held here, then given its name back.
        const bool read = readOthers(file.replaced(), was, found);
        if (file.putBack()) {
            if (!read) return Try::Failed;
            _seen = seenAs(was);
            return Try::Replaced;
        }
        if (errno != EEXIST) {
            platformLog("stored file %s was saved by another copy of the game since this one read it, and its file "
                        "can't be given its name back (%s): that save is undone",
                        _file.c_str(), std::strerror(errno));
            return Try::Failed;
        }
        platformLog("stored file %s was saved twice by other copies of the game while this save went on, the second "
                    "time over this save's own file: what the first of them saved may be lost",
                    _file.c_str());
        return readNamed(found);
    }
    if (named) {
        _seen = seenAs(file.written());
        _seenKnown = true;
        return Try::Saved;
    }
    if (other != 0) {
        platformLog("%s isn't saved: %s is now %s, and it is left as it is", _path.c_str(), _file.c_str(),
                    RegularFile::describe(other));
        return Try::Failed;
    }
    if (replaced) return readNamed(found);
    platformLog("can't save %s: %s; the previous file is unchanged", _file.c_str(), std::strerror(errno));
    return Try::Failed;
}

KeptFile::Try KeptFile::readNamed(std::string& found) {
    const int descriptor = open(_file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0 && errno == ENOENT) {
        _seen = Seen();
        return Try::Retry;
    }
    struct stat info {};
    if (descriptor < 0 || fstat(descriptor, &info) != 0) {
        platformLog("%s isn't saved: another copy of the game saved it since this one read it, and it can't be read "
                    "now (%s): it is left as it is",
                    _path.c_str(), std::strerror(errno));
        if (descriptor >= 0) close(descriptor);
        return Try::Failed;
    }
    if (!S_ISREG(info.st_mode)) {
        platformLog("%s isn't saved: %s is now %s, and it is left as it is", _path.c_str(), _file.c_str(),
                    RegularFile::describe(info.st_mode));
        close(descriptor);
        return Try::Failed;
    }
    const bool read = readOthers(descriptor, info, found);
    close(descriptor);
    if (!read) return Try::Failed;
    _seen = seenAs(info);
    return Try::Replaced;
}

bool KeptFile::readOthers(int descriptor, const struct stat& info, std::string& found) {
    if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > _maxBytes) {
        platformLog("%s isn't saved: another copy of the game saved it since this one read it, and it is larger than "
                    "%zu bytes: it is left as it is",
                    _path.c_str(), _maxBytes);
        return false;
    }
    found.assign(static_cast<size_t>(info.st_size), '\0');
    errno = 0;
    const size_t got = RegularFile::readInto(descriptor, found.data(), found.size());
    if (got < found.size() && errno != 0) {
        platformLog("%s isn't saved: another copy of the game saved it since this one read it, and it can't be read "
                    "(%s): it is left as it is",
                    _path.c_str(), std::strerror(errno));
        return false;
    }
    found.resize(got);
    return true;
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

bool KeptFile::serialize(const PropertyListObject::Dictionary& entries, std::string& xml) const {
    size_t replaced = 0;
    if (!PropertyList::serialize(PropertyListObject::dictionary(entries), xml, &replaced)) {
        platformLog("can't save %s: it can't be written as a property list; the previous file is unchanged",
                    _path.c_str());
        return false;
    }
    if (replaced > 0) {
        platformLog("%s: %zu character(s) a property list can't hold were written as U+FFFD", _path.c_str(), replaced);
    }
    return true;
}

bool KeptFile::saveDictionary(const PropertyListObject::Dictionary& entries, const DictionaryMerge& merge) {
    std::string xml;
    if (!serialize(entries, xml)) return false;
    if (!merge) return save(xml);
    return save(xml, [this, &merge](const std::string& found, std::string& bytes) {
        PropertyListObject root;
        if (!PropertyList::parse(found.data(), found.size(), root, _file) ||
            root.kind() != PropertyListObject::Kind::Dictionary) {
            return false;
        }
        return serialize(merge(std::move(root.entries())), bytes);
    });
}

}  // namespace tovik
