#include "tovik/platform/linux/PlatformPaths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "tovik/platform/linux/FileUtilsApple.h"

namespace tovik {

namespace {

constexpr const char* kApplicationName = "vantrel";

std::mutex s_mutex;
std::string s_homeDirectory;
std::string s_resourceDirectory;
std::string s_temporaryDirectory;

std::string userHome() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) return entry->pw_dir;
    return "/tmp";
}

// An XDG base directory: the variable when it holds an absolute path (relative ones are invalid
// and ignored), else the fallback under the user's home.
std::string xdgDirectory(const char* variable, const char* fallbackUnderHome) {
    if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') return value;
    return userHome() + "/" + fallbackUnderHome;
}

std::string executableDirectory() {
    std::vector<char> path(4096);
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0) return ".";
    const std::string executable(path.data(), static_cast<size_t>(length));
    const size_t slash = executable.rfind('/');
    return slash == std::string::npos ? "." : executable.substr(0, slash);
}

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The writable directory `name` under --home, or the application's directory in the XDG one.
std::string writableDirectory(const char* name, const char* xdgVariable, const char* xdgFallback) {
    std::string directory;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        directory = s_homeDirectory.empty() ? xdgDirectory(xdgVariable, xdgFallback) + "/" + kApplicationName
                                            : s_homeDirectory + "/" + name;
    }
    PlatformPaths::makeDirectories(directory);
    return directory;
}

}  // namespace

void PlatformPaths::setHomeDirectory(const std::string& directory) {
    std::string absolute = directory;
    if (!absolute.empty() && absolute[0] != '/') {
        std::error_code error;
        absolute = std::filesystem::absolute(absolute, error).string();
    }
    std::lock_guard<std::mutex> lock(s_mutex);
    s_homeDirectory = withoutTrailingSlashes(absolute);
}

void PlatformPaths::setResourceDirectory(const std::string& directory) {
    std::string absolute = directory;
    if (!absolute.empty() && absolute[0] != '/') {
        std::error_code error;
        absolute = std::filesystem::absolute(absolute, error).string();
    }
    absolute = withoutTrailingSlashes(absolute);
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        if (absolute == s_resourceDirectory) return;
        s_resourceDirectory = absolute;
    }
    FileUtilsApple::resourceDirectoryChanged();
}

std::string PlatformPaths::resourceDirectory() {
    std::lock_guard<std::mutex> lock(s_mutex);
    if (!s_resourceDirectory.empty()) return s_resourceDirectory;
    return executableDirectory() + "/Resources";
}

std::string PlatformPaths::documentsDirectory() {
    return writableDirectory("documents", "XDG_DATA_HOME", ".local/share");
}

std::string PlatformPaths::cachesDirectory() { return writableDirectory("caches", "XDG_CACHE_HOME", ".cache"); }

std::string PlatformPaths::configDirectory() { return writableDirectory("config", "XDG_CONFIG_HOME", ".config"); }

std::string PlatformPaths::temporaryDirectory() {
    std::lock_guard<std::mutex> lock(s_mutex);
    if (!s_temporaryDirectory.empty()) return s_temporaryDirectory;
    std::string parent;
    if (!s_homeDirectory.empty()) {
        parent = s_homeDirectory;
        makeDirectories(parent);
    } else if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir != nullptr && tmpdir[0] == '/') {
        parent = withoutTrailingSlashes(tmpdir);
    } else {
        parent = "/tmp";
    }
    // mkdtemp picks an unpredictable name and creates it with mode 0700, so no other user can
    // plant or read files in it.
    std::string pattern = parent + "/" + kApplicationName + "-tmp-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) return "";
    s_temporaryDirectory = buffer.data();
    return s_temporaryDirectory;
}

void PlatformPaths::removeTemporaryDirectory() {
    std::lock_guard<std::mutex> lock(s_mutex);
    if (s_temporaryDirectory.empty()) return;
    std::error_code error;
    std::filesystem::remove_all(s_temporaryDirectory, error);
    s_temporaryDirectory.clear();
}

bool PlatformPaths::makeDirectories(const std::string& path) {
    if (path.empty()) return false;
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace tovik
