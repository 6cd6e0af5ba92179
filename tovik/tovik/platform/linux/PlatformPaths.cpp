#include "tovik/platform/linux/PlatformPaths.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "tovik/platform/linux/FileUtilsApple.h"
#include "tovik/platform/linux/KeptFileLock.h"
#include "tovik/platform/linux/PlatformLog.h"

namespace tovik {

namespace {

constexpr const char* kApplicationName = "vantrel";

std::mutex s_mutex;
std::string s_homeDirectory;
std::string s_resourceDirectory;
std::string s_temporaryDirectory;
// Open on the temporary directory with an exclusive lock for as long as this process owns it:
// the kernel drops the lock when the process ends, however it ends, so a directory nobody holds
// locked was left by a run that is over.
int s_temporaryLock = -1;

constexpr size_t kTemporarySuffixLength = 6;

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

namespace {

// Where temporary directories are made (s_mutex held).
std::string temporaryParent() {
    if (!s_homeDirectory.empty()) return s_homeDirectory;
    if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir != nullptr && tmpdir[0] == '/') {
        return withoutTrailingSlashes(tmpdir);
    }
    return "/tmp";
}

std::string temporaryPrefix() { return std::string(kApplicationName) + "-tmp-"; }

// A name mkdtemp gives for temporaryPrefix(): the prefix and six letters or digits.
bool isTemporaryDirectoryName(const std::string& name) {
    const std::string prefix = temporaryPrefix();
    if (name.size() != prefix.size() + kTemporarySuffixLength || name.compare(0, prefix.size(), prefix) != 0) return false;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

// Opens the directory at path and takes its lock without waiting; -1 when it can't (another
// process holds it, or path is no longer that directory).
int lockDirectory(const std::string& path) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) return -1;
    struct stat opened {};
    struct stat named {};
    // The lock counts only while path still names the directory locked: a cleaner may have
    // removed it between the opening and the locking.
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0 || fstat(descriptor, &opened) != 0 ||
        lstat(path.c_str(), &named) != 0 || opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
        close(descriptor);
        return -1;
    }
    return descriptor;
}

// Deletes the temporary directory with everything in it (s_mutex held).
void removeTemporaryDirectoryLocked() {
    if (s_temporaryDirectory.empty()) return;
    std::error_code error;
    std::filesystem::remove_all(s_temporaryDirectory, error);
    s_temporaryDirectory.clear();
    // Unlocked only once it is gone, so no other copy finds it unowned.
    KeptFileLock::directoryReleasedByProcess(s_temporaryLock);
    close(s_temporaryLock);
    s_temporaryLock = -1;
}

}  // namespace

std::string PlatformPaths::temporaryDirectory() {
    std::lock_guard<std::mutex> lock(s_mutex);
    const std::string parent = temporaryParent();
    if (!s_temporaryDirectory.empty()) {
        if (s_temporaryDirectory.substr(0, s_temporaryDirectory.rfind('/')) == parent) return s_temporaryDirectory;
        // Made under an earlier home: the new home gets one of its own, and the old one goes as
        // at the end of a run, rather than stay for a later launch to take for a killed run's.
        removeTemporaryDirectoryLocked();
    }
    if (!s_homeDirectory.empty()) makeDirectories(parent);
    // mkdtemp picks an unpredictable name and creates it with mode 0700, so no other user can
    // plant or read files in it. A copy of the game launching at this moment may take the new
    // directory for a dead run's before it is locked, and remove it: then another is made.
    const std::string pattern = parent + "/" + temporaryPrefix() + "XXXXXX";
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) == nullptr) return "";
        s_temporaryLock = lockDirectory(buffer.data());
        if (s_temporaryLock >= 0) {
            // Kept files in it take turns at the lock the process holds: a second descriptor's
            // flock would wait for this one forever.
            KeptFileLock::directoryHeldByProcess(s_temporaryLock);
            s_temporaryDirectory = buffer.data();
            return s_temporaryDirectory;
        }
    }
    return "";
}

void PlatformPaths::removeTemporaryDirectory() {
    std::lock_guard<std::mutex> lock(s_mutex);
    removeTemporaryDirectoryLocked();
}

int PlatformPaths::removeStaleTemporaryDirectories() {
    std::lock_guard<std::mutex> lock(s_mutex);
    const std::string parent = temporaryParent();
    DIR* listing = opendir(parent.c_str());
    if (listing == nullptr) return 0;
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (isTemporaryDirectoryName(name)) stale.push_back(parent + "/" + name);
    }
    closedir(listing);
    int removed = 0;
    for (const std::string& path : stale) {
        if (path == s_temporaryDirectory) continue;
        struct stat info {};
        // Only this user's: another user's directory is theirs to clean.
        if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) continue;
        const int held = lockDirectory(path);
        if (held < 0) continue;  // a live run's
        std::error_code error;
        std::filesystem::remove_all(path, error);
        close(held);
        if (!error) {
            ++removed;
            platformLog("removed %s, left by a run that ended without cleaning up", path.c_str());
        }
    }
    return removed;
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
