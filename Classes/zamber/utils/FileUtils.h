#pragma once
// File paths and file tests for the framework's users, over the engine's file utilities: where
// resources, documents and temporary files live, whether a file exists, and removing one. The
// temporary directory is the platform's, which the shell installs before the launch (tests
// install theirs).

#include <string>

namespace zamber {
namespace utils {

// What the platform gives: name inside its temporary directory, "" when there is none.
struct FileUtilsPlatform {
    std::string (*getTemporaryPath)(const std::string& name) = nullptr;
};

class FileUtils {
public:
    static void installPlatform(const FileUtilsPlatform& platform);
    // The engine's full path for a resource name; a name it doesn't find comes back unchanged.
    static std::string getResourcePath(const std::string& name);
    // The writable (documents) directory, which ends in "/", then "/" and name: the doubled
    // separator reads as one and is kept so stored paths stay as they always were.
    static std::string getDocumentPath(const std::string& name);
    // name inside the platform's temporary directory; "" when there is no such directory (or no
    // platform).
    static std::string getTemporaryPath(const std::string& name);
    static bool isFileExist(const std::string& path);
    // Removes the file; false when it couldn't be removed (a missing file included).
    static bool deleteFile(const std::string& path);
};

}  // namespace utils
}  // namespace zamber
