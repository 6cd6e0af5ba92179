#pragma once
// Sends the player to an application's page in the platform's store, or into another installed
// application. Static and stateless; the platform part StoreUtilsApple does the work, installed
// by the shell before the launch (tests install theirs); without one nothing opens. Main thread
// only.

#include <string>

namespace zamber {
namespace utils {

// What the platform gives the front: each of the platform part's four operations.
struct StoreUtilsPlatform {
    void (*openStore)(const std::string& appId) = nullptr;
    bool (*isAppInstalled)(const std::string& urlScheme) = nullptr;
    void (*openApp)(const std::string& urlScheme) = nullptr;
    void (*openInGameStore)(const std::string& appId) = nullptr;
};

class StoreUtils {
public:
    static void installPlatform(const StoreUtilsPlatform& platform);
    // Opens the store's web page of the application `appId`, leaving the game.
    static void openStore(const std::string& appId);
    // Opens the application answering `urlScheme` when it is installed; otherwise shows the
    // in-game store sheet of `appId`.
    static void openAppOrInGameStore(const std::string& urlScheme, const std::string& appId);
};

}  // namespace utils
}  // namespace zamber
