#include "zamber/utils/StoreUtils.h"

#include "zamber/StoreUtilsApple.h"

namespace zamber {
namespace utils {

void StoreUtils::openStore(const std::string& appId) { StoreUtilsApple::openStore(appId); }

void StoreUtils::openAppOrInGameStore(const std::string& urlScheme, const std::string& appId) {
    if (StoreUtilsApple::isAppInstalled(urlScheme)) {
        StoreUtilsApple::openApp(urlScheme);
    } else {
        StoreUtilsApple::openInGameStore(appId);
    }
}

}  // namespace utils
}  // namespace zamber
