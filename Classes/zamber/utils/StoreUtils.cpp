/*
 * Forwards each store request to a table of platform function pointers kept in one file-level
 * copy, which installPlatform overwrites whole; any entry left null makes its request do nothing.
 */
#include "zamber/utils/StoreUtils.h"

namespace zamber {
namespace utils {

namespace {

StoreUtilsPlatform s_platform;

}  // namespace

void StoreUtils::installPlatform(const StoreUtilsPlatform& platform) { s_platform = platform; }

void StoreUtils::openStore(const std::string& appId) {
    if (s_platform.openStore != nullptr) s_platform.openStore(appId);
}

void StoreUtils::openAppOrInGameStore(const std::string& urlScheme, const std::string& appId) {
    // A null isAppInstalled counts as not installed, so the request falls through to the in-game
    // store.
    if (s_platform.isAppInstalled != nullptr && s_platform.isAppInstalled(urlScheme)) {
        if (s_platform.openApp != nullptr) s_platform.openApp(urlScheme);
    } else if (s_platform.openInGameStore != nullptr) {
        s_platform.openInGameStore(appId);
    }
}

}  // namespace utils
}  // namespace zamber
