#include "tovik/platform/linux/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tovik/platform/linux/PlatformLog.h"

namespace tovik {

namespace {

// Logs why path isn't read (nothing for a missing file) and gives the outcome.
RegularFile::Outcome refuse(const std::string& path, RegularFile::Outcome outcome, const struct stat* info,
                            int error, size_t maxBytes) {
    switch (outcome) {
        case RegularFile::Outcome::NotRegular:
            platformLog("%s is %s, not a regular file: not read", path.c_str(), RegularFile::describe(info->st_mode));
            break;
        case RegularFile::Outcome::TooLarge:
            platformLog("%s is larger than %zu bytes: not read", path.c_str(), maxBytes);
            break;
        case RegularFile::Outcome::Unreadable:
            platformLog("can't read %s: %s", path.c_str(), std::strerror(error));
            break;
        case RegularFile::Outcome::Missing:
        case RegularFile::Outcome::Read:
            break;
    }
    return outcome;
}

RegularFile::Outcome judge(const std::string& path, const struct stat& info, size_t maxBytes) {
    if (!S_ISREG(info.st_mode)) return refuse(path, RegularFile::Outcome::NotRegular, &info, 0, maxBytes);
    if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > maxBytes) {
        return refuse(path, RegularFile::Outcome::TooLarge, &info, 0, maxBytes);
    }
    return RegularFile::Outcome::Read;
}

RegularFile::Outcome failedCall(const std::string& path, int error) {
    if (error == ENOENT || error == ENOTDIR) return RegularFile::Outcome::Missing;
    // A socket can't be opened at all: it is named as what it is rather than by the open's error.
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        return refuse(path, RegularFile::Outcome::NotRegular, &info, 0, 0);
    }
    return refuse(path, RegularFile::Outcome::Unreadable, nullptr, error, 0);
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
    Outcome result = Outcome::Read;
    // Non-blocking, so that opening a FIFO without a writer, or a device, returns at once; the
    // descriptor is handed on only once fstat has shown a regular file, which never blocks anyway.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat info {};
    if (descriptor < 0) {
        result = failedCall(path, errno);
    } else if (fstat(descriptor, &info) != 0) {
        result = failedCall(path, errno);
    } else {
        result = judge(path, info, maxBytes);
    }
    if (outcome != nullptr) *outcome = result;
    if (result != Outcome::Read) {
        if (descriptor >= 0) ::close(descriptor);
        return -1;
    }
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    if (length != nullptr) *length = static_cast<size_t>(info.st_size);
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

RegularFile::Outcome RegularFile::read(const std::string& path, size_t maxBytes, std::string& bytes) {
    bytes.clear();
    size_t length = 0;
    Outcome outcome = Outcome::Read;
    const int descriptor = openForReading(path, maxBytes, &length, &outcome);
    if (descriptor < 0) return outcome;
    std::string contents(length, '\0');
    const size_t got = readInto(descriptor, contents.data(), length);
    const int error = errno;
    ::close(descriptor);
    // A file that shrank while it was read gives what it held; one that can't be read at all is
    // no file to the caller.
    if (got < length && got == 0) return refuse(path, Outcome::Unreadable, nullptr, error, maxBytes);
    contents.resize(got);
    bytes = std::move(contents);
    return Outcome::Read;
}

RegularFile::Outcome RegularFile::check(const std::string& path, size_t maxBytes) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return failedCall(path, errno);
    return judge(path, info, maxBytes);
}

bool RegularFile::isRegularOrAbsent(const std::string& path, mode_t* found) {
    struct stat info {};
    // What stat can't reach, open can't either: it fails rather than waits.
    if (stat(path.c_str(), &info) != 0) return true;
    if (found != nullptr) *found = info.st_mode;
    return S_ISREG(info.st_mode);
}

}  // namespace tovik
