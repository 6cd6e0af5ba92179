#include "tovik/platform/linux/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tovik/platform/linux/PlatformLog.h"

namespace tovik {

namespace {

// What a reader finds at a path: Read, or why not with what stat and the failed call said.
struct Finding {
    RegularFile::Outcome outcome = RegularFile::Outcome::Read;
    struct stat info {};
    int error = 0;
};

Finding judge(const struct stat& info, size_t maxBytes) {
    Finding finding;
    finding.info = info;
    if (!S_ISREG(info.st_mode)) {
        finding.outcome = RegularFile::Outcome::NotRegular;
    } else if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > maxBytes) {
        finding.outcome = RegularFile::Outcome::TooLarge;
    }
    return finding;
}

Finding failedCall(const std::string& path, int error) {
    Finding finding;
    finding.error = error;
    if (error == ENOENT || error == ENOTDIR) {
        finding.outcome = RegularFile::Outcome::Missing;
        return finding;
    }
    // A socket can't be opened at all: it is named as what it is rather than by the open's error.
    if (stat(path.c_str(), &finding.info) == 0 && !S_ISREG(finding.info.st_mode)) {
        finding.outcome = RegularFile::Outcome::NotRegular;
    } else {
        finding.outcome = RegularFile::Outcome::Unreadable;
    }
    return finding;
}

// What the descriptor (from an open of path, -1 when it failed with errno) is to a reader.
Finding examine(const std::string& path, int descriptor, size_t maxBytes) {
    if (descriptor < 0) return failedCall(path, errno);
    struct stat info {};
    if (fstat(descriptor, &info) != 0) return failedCall(path, errno);
    return judge(info, maxBytes);
}

// Why the file isn't read, in words that follow its name; empty when it is.
std::string reasonFor(const Finding& finding, size_t maxBytes) {
    switch (finding.outcome) {
        case RegularFile::Outcome::Missing:
            return "is missing";
        case RegularFile::Outcome::NotRegular:
            return std::string("is ") + RegularFile::describe(finding.info.st_mode) + ", not a regular file";
        case RegularFile::Outcome::TooLarge:
            return "is larger than " + std::to_string(maxBytes) + " bytes";
        case RegularFile::Outcome::Unreadable:
            return std::string("can't be read: ") + std::strerror(finding.error);
        case RegularFile::Outcome::Read:
            break;
    }
    return std::string();
}

// Logs why path isn't read (nothing for a missing file) and gives the outcome.
RegularFile::Outcome refuse(const std::string& path, const Finding& finding, size_t maxBytes) {
    switch (finding.outcome) {
        case RegularFile::Outcome::NotRegular:
        case RegularFile::Outcome::TooLarge:
            platformLog("%s %s: not read", path.c_str(), reasonFor(finding, maxBytes).c_str());
            break;
        case RegularFile::Outcome::Unreadable:
            platformLog("can't read %s: %s", path.c_str(), std::strerror(finding.error));
            break;
        case RegularFile::Outcome::Missing:
        case RegularFile::Outcome::Read:
            break;
    }
    return finding.outcome;
}

// Opened without waiting: a FIFO without a writer, or a device, returns at once.
int openWithoutWaiting(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

}  // namespace

const char* RegularFile::describe(mode_t mode) {
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a file";
}

int RegularFile::openForReading(const std::string& path, size_t maxBytes, size_t* length, Outcome* outcome) {
    // The descriptor is handed on only once fstat has shown a regular file, which never blocks
    // anyway.
    const int descriptor = openWithoutWaiting(path);
    const Finding finding = examine(path, descriptor, maxBytes);
    const Outcome result = refuse(path, finding, maxBytes);
    if (outcome != nullptr) *outcome = result;
    if (result != Outcome::Read) {
        if (descriptor >= 0) ::close(descriptor);
        return -1;
    }
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    if (length != nullptr) *length = static_cast<size_t>(finding.info.st_size);
    return descriptor;
}

size_t RegularFile::readInto(int descriptor, void* buffer, size_t length) {
    size_t done = 0;
    while (done < length) {
        const ssize_t got = ::read(descriptor, static_cast<char*>(buffer) + done, length - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

RegularFile::Outcome RegularFile::read(const std::string& path, size_t maxBytes, std::string& bytes,
                                       struct stat* read) {
    bytes.clear();
    size_t length = 0;
    Outcome outcome = Outcome::Read;
    const int descriptor = openForReading(path, maxBytes, &length, &outcome);
    if (descriptor < 0) return outcome;
    if (read != nullptr) fstat(descriptor, read);
    std::string contents(length, '\0');
    const size_t got = readInto(descriptor, contents.data(), length);
    const int error = errno;
    ::close(descriptor);
    // A file that shrank while it was read gives what it held; one that can't be read at all is
    // no file to the caller.
    if (got < length && got == 0) {
        Finding unreadable;
        unreadable.outcome = Outcome::Unreadable;
        unreadable.error = error;
        return refuse(path, unreadable, maxBytes);
    }
    contents.resize(got);
    bytes = std::move(contents);
    return Outcome::Read;
}

RegularFile::Outcome RegularFile::check(const std::string& path, size_t maxBytes) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return refuse(path, failedCall(path, errno), maxBytes);
    return refuse(path, judge(info, maxBytes), maxBytes);
}

std::string RegularFile::whyNotReadable(const std::string& path, size_t maxBytes) {
    const int descriptor = openWithoutWaiting(path);
    const Finding finding = examine(path, descriptor, maxBytes);
    if (descriptor >= 0) ::close(descriptor);
    return reasonFor(finding, maxBytes);
}

bool RegularFile::isRegularOrAbsent(const std::string& path, mode_t* found) {
    struct stat info {};
    // What stat can't reach, open can't either: it fails rather than waits.
    if (stat(path.c_str(), &info) != 0) return true;
    if (found != nullptr) *found = info.st_mode;
    return S_ISREG(info.st_mode);
}

}  // namespace tovik
