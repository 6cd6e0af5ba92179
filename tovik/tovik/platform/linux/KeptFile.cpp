#include "tovik/platform/linux/KeptFile.h"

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
        platformLog("can't open stored file %s (%s): defaults used for this run, the file is left as it is",
                    _file.c_str(), std::strerror(errno));
        leaveAlone();
        return Outcome::LeftAlone;
    }
    struct stat info {};
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        platformLog("stored file %s is %s: defaults used for this run, it is left as it is", _file.c_str(),
                    RegularFile::describe(info.st_mode));
        close(descriptor);
        leaveAlone();
        return Outcome::LeftAlone;
    }
    if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > maxBytes) {
        close(descriptor);
        const std::string why = "is larger than " + std::to_string(maxBytes) + " bytes";
        return keepAside(why.c_str());
    }
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    std::string bytes(static_cast<size_t>(info.st_size), '\0');
    errno = 0;
    const size_t got = RegularFile::readInto(descriptor, bytes.data(), bytes.size());
    const int error = errno;
    close(descriptor);
    if (got < bytes.size() && error != 0) {
        platformLog("can't read stored file %s (%s): defaults used for this run, the file is left as it is",
                    _file.c_str(), std::strerror(error));
        leaveAlone();
        return Outcome::LeftAlone;
    }
    // A file that shrank while it was read is judged on what it held.
    bytes.resize(got);
    if (accept(bytes)) return Outcome::Loaded;
    const std::string why = std::string("doesn't read as ") + expected;
    return keepAside(why.c_str());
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

KeptFile::Outcome KeptFile::keepAside(const char* why) {
    // Kept, never overwritten: a second damaged file found in the same second gets a number.
    const std::string stamped = keptAsideName(_file, std::time(nullptr));
    std::string aside = stamped;
    for (int n = 2; exists(aside) && n < 1000; ++n) aside = stamped + "-" + std::to_string(n);
    if (!exists(aside) && std::rename(_file.c_str(), aside.c_str()) == 0) {
        _keptAsidePath = aside;
        platformLog("stored file %s %s: kept as %s, defaults used", _file.c_str(), why, fileName(aside).c_str());
        return Outcome::KeptAside;
    }
    platformLog("stored file %s %s and can't be moved aside (%s): defaults used for this run, it is left as it is",
                _file.c_str(), why, std::strerror(errno));
    leaveAlone();
    return Outcome::Damaged;
}

bool KeptFile::save(const std::string& bytes) {
    if (isLeftAlone()) {
        platformLog("%s isn't saved: it was left as it is at loading", _path.c_str());
        return false;
    }
    // What has taken the file's place since it was looked at is left alone too.
    struct stat info {};
    if (lstat(_file.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        platformLog("%s isn't saved: %s is now %s, and it is left as it is", _path.c_str(), _file.c_str(),
                    RegularFile::describe(info.st_mode));
        return false;
    }
    if (AtomicFile::write(_file, bytes.data(), bytes.size())) return true;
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
