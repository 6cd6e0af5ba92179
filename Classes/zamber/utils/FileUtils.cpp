/*
 * Answers path and file questions through the engine's FileUtils singleton, giving an empty string
 * or false when there is none, and takes temporary paths from the installed platform function.
 */
#include "zamber/utils/FileUtils.h"

#include <cstdio>

#include "tovik/platform/FileUtils.h"

namespace zamber {
namespace utils {

namespace {

FileUtilsPlatform s_platform;

}  // namespace

void FileUtils::installPlatform(const FileUtilsPlatform& platform) { s_platform = platform; }

std::string FileUtils::getResourcePath(const std::string& name) {
    tovik::FileUtils* engineFiles = tovik::FileUtils::getInstance();
    return engineFiles != nullptr ? engineFiles->fullPathForFilename(name) : std::string();
}

std::string FileUtils::getDocumentPath(const std::string& name) {
    tovik::FileUtils* engineFiles = tovik::FileUtils::getInstance();
    // Without a writable directory the name must not turn into a path under the root.
    if (engineFiles == nullptr) return std::string();
    // For a writable path "/docs/" and the name "facebook.plist" this gives
    // "/docs//facebook.plist".
    return engineFiles->getWritablePath() + "/" + name;
}

std::string FileUtils::getTemporaryPath(const std::string& name) {
    return s_platform.getTemporaryPath != nullptr ? s_platform.getTemporaryPath(name) : std::string();
}

bool FileUtils::isFileExist(const std::string& path) {
    tovik::FileUtils* engineFiles = tovik::FileUtils::getInstance();
    return engineFiles != nullptr && engineFiles->isFileExist(path);
}

// Calls the C library's remove directly, so it does not depend on the engine's file utilities.
bool FileUtils::deleteFile(const std::string& path) { return std::remove(path.c_str()) == 0; }

}  // namespace utils
}  // namespace zamber
