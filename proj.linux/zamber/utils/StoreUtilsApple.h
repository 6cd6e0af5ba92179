#pragma once
// The platform part of zamber::utils::StoreUtils: store web pages and other applications open
// through the installed URLOpener (xdg-open for http and https); the in-game store sheet is a
// StoreProductViewController presented on the root view controller. Static and stateless apart
// from the store's web host, which is configuration: VANTREL_STORE_HOST, or setStoreHost.

#include <string>

class StoreUtilsApple {
public:
    // Opens the store's web page of `appId` (digits only; anything else opens nothing).
    static void openStore(const std::string& appId);
    // Whether some application opens "urlScheme://".
    static bool isAppInstalled(const std::string& urlScheme);
    // Opens "urlScheme://".
    static void openApp(const std::string& urlScheme);
    // Presents a store sheet on the root view controller, animated, and loads `appId` into it;
    // a failed load logs "Error %s with User Info %s." (error, user info) and leaves the empty
    // sheet up.
    static void openInGameStore(const std::string& appId);

    // "http://HOST/us/app/idAPPID?mt=8", or "" when `appId` is not a number.
    static std::string storePageURL(const std::string& appId);
    // "urlScheme://", or "" when `urlScheme` is no valid scheme.
    static std::string appURL(const std::string& urlScheme);

    static const std::string& getStoreHost();
    // Ignored unless a plain host name (letters, digits, dots, hyphens).
    static void setStoreHost(const std::string& host);
};
