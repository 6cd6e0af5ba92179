#pragma once
// The platform part of the framework's file paths: the platform's temporary directory, a private
// directory of this process (PlatformPaths), where the share snapshot is written.

#include <string>

class FileUtilsApple {
public:
    // name as a path component of the temporary directory (the directory itself for an empty
    // name); "" when the directory can't be made, so no caller writes outside it.
    static std::string getTemporaryPath(const std::string& name);
};
