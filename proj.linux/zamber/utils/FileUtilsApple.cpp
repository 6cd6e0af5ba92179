/*
 * Builds paths in the platform's temporary directory: the directory alone for an empty name, ""
 * when it has none.
 */
#include "zamber/utils/FileUtilsApple.h"

#include "tovik/platform/linux/PlatformPaths.h"

std::string FileUtilsApple::getTemporaryPath(const std::string& name) {
    const std::string directory = tovik::PlatformPaths::temporaryDirectory();
    if (directory.empty() || name.empty()) return directory;
    return directory + "/" + name;
}
