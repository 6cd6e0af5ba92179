#pragma once
// Resolves the relative paths of sound files against the application's resource directory
// (PlatformPaths::resourceDirectory).

#include <string>

namespace tovik {

class AOUtilities {
public:
    // A path beginning with "/" comes back unchanged. Otherwise the file is looked up in the
    // resource directory (its directory part kept, "sfx/jump.mp3" -> <resources>/sfx/jump.mp3);
    // when no such file exists the input comes back unchanged.
    static std::string fullPathFromRelativePath(const std::string& path);
};

}  // namespace tovik
