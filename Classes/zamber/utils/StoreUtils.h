#pragma once
// Sends the player to an application's page in the platform's store, or into another installed
// application. Static and stateless; the platform part StoreUtilsApple does the work. Main
// thread only.

#include <string>

namespace zamber {
namespace utils {

class StoreUtils {
public:
    // Opens the store's web page of the application `appId`, leaving the game.
    static void openStore(const std::string& appId);
    // Opens the application answering `urlScheme` when it is installed; otherwise shows the
    // in-game store sheet of `appId`.
    static void openAppOrInGameStore(const std::string& urlScheme, const std::string& appId);
};

}  // namespace utils
}  // namespace zamber
