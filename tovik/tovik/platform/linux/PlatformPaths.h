#pragma once
// Where the application's files live on this platform:
//  - resources: read-only, the directory "Resources" next to the executable, or --resources DIR;
//  - documents: $XDG_DATA_HOME/vantrel (default ~/.local/share/vantrel), the writable path;
//  - caches: $XDG_CACHE_HOME/vantrel (default ~/.cache/vantrel);
//  - config: $XDG_CONFIG_HOME/vantrel (default ~/.config/vantrel), the platform user defaults;
//  - temporary: a private directory made with mkdtemp (mode 0700) on first use, locked (flock)
//    by the process for as long as it owns it.
// --home DIR puts documents, caches, config and the temporary directory under DIR, so tests and
// headless runs touch nothing of the user's. Paths come without a trailing "/"; the writable
// directories are created (mode 0700) when first asked for. Thread-safe.

#include <string>

namespace tovik {

class PlatformPaths {
public:
    // Both take effect for paths asked for afterwards; an empty text restores the default.
    static void setHomeDirectory(const std::string& directory);
    // A different directory also makes the file utilities forget the names they resolved
    // (main thread, like them).
    static void setResourceDirectory(const std::string& directory);

    static std::string resourceDirectory();
    static std::string documentsDirectory();
    static std::string cachesDirectory();
    static std::string configDirectory();
    // Made on first use and kept for the process (or until removed) while the home stays; asked
    // for once another home is set, it is removed and a new one made under the new home. "" when
    // it can't be made.
    static std::string temporaryDirectory();
    // Deletes the temporary directory with everything in it; the next request makes a new one.
    static void removeTemporaryDirectory();
    // Deletes the temporary directories that runs which ended without removing theirs (killed)
    // left where this process makes its own: those of this user that no live process holds
    // locked, so a copy of the game running beside this one keeps its own. Returns how many
    // went. Run at launch.
    static int removeStaleTemporaryDirectories();

    // mkdir -p with mode 0700 for what it creates; true when the directory exists afterwards.
    static bool makeDirectories(const std::string& path);
};

}  // namespace tovik
