#include "tovik/audio/linux/AOUtilities.h"

#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

namespace tovik {

namespace {

std::mutex s_directoryMutex;
std::string s_resourceDirectory;
bool s_resourceDirectorySet = false;

std::string executableDirectory() {
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return ".";
    std::string path(buffer, size_t(length));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

void AOUtilities::setResourceDirectory(const std::string& directory) {
    std::lock_guard<std::mutex> lock(s_directoryMutex);
    s_resourceDirectory = directory;
    s_resourceDirectorySet = true;
}

std::string AOUtilities::resourceDirectory() {
    std::lock_guard<std::mutex> lock(s_directoryMutex);
    if (!s_resourceDirectorySet) {
        s_resourceDirectory = executableDirectory() + "/Resources";
        s_resourceDirectorySet = true;
    }
    return s_resourceDirectory;
}

std::string AOUtilities::fullPathFromRelativePath(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    const std::string candidate = resourceDirectory() + "/" + path;
    struct stat status;
    if (stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode)) return candidate;
    return path;
}

}  // namespace tovik
