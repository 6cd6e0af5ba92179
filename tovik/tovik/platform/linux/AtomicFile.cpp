#include "tovik/platform/linux/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace tovik {

namespace {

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

}  // namespace

bool AtomicFile::write(const std::string& path, const void* bytes, size_t size) {
    if (path.empty() || path.back() == '/' || (bytes == nullptr && size > 0)) return false;
    std::string pattern = path + ".tmp-XXXXXX";
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return false;
    // The caller reports why: the error of the step that failed, not of the clean-up.
    int error = 0;
    const bool written = writeAll(fd, static_cast<const unsigned char*>(bytes), size) && fsync(fd) == 0;
    if (!written) error = errno;
    const bool closed = close(fd) == 0;
    if (written && !closed) error = errno;
    const bool renamed = written && closed && std::rename(temporary.data(), path.c_str()) == 0;
    if (written && closed && !renamed) error = errno;
    if (!renamed) {
        unlink(temporary.data());
        errno = error;
        return false;
    }
    return true;
}

}  // namespace tovik
