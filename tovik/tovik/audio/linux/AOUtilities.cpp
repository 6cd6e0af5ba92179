/*
 * Resolves sound file paths. Empty and absolute paths pass through unchanged. A relative path is
 * used under the resource directory only when a regular file exists there.
 */
#include "tovik/audio/linux/AOUtilities.h"

#include <sys/stat.h>
#include <unistd.h>

#include "tovik/platform/linux/PlatformPaths.h"

namespace tovik {

std::string AOUtilities::fullPathFromRelativePath(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    const std::string candidate = PlatformPaths::resourceDirectory() + "/" + path;
    struct stat status;
    if (stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode)) return candidate;
    return path;
}

}  // namespace tovik
