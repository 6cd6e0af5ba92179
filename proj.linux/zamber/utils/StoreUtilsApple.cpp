/*
 * Builds store-page and scheme URLs from checked input and hands them to the current URLOpener;
 * input that fails the check gives "" and no opener call. The store host is a function-local
 * static, set once on first use and replaced only through setStoreHost. openInGameStore presents a
 * sheet on the root view controller and logs failed loads.
 */
#include "zamber/utils/StoreUtilsApple.h"

#include <cctype>
#include <cstdlib>

#include "tovik/platform/linux/PlatformLog.h"
#include "views/PlatformViewController.h"
#include "zamber/utils/StoreProductViewController.h"
#include "zamber/utils/URLOpener.h"

namespace {

// "" and "-1" are rejected; "123" is accepted.
bool isNumber(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// A leading '-' or '.' is rejected, so "store.example.org" passes while ".x" and "a b" fail.
bool isHostName(const std::string& host) {
    return !host.empty() && host.front() != '-' && host.front() != '.' &&
           host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") ==
               std::string::npos;
}

std::string& storeHost() {
    // Initialised on the first call only, so the environment is read once; later changes to it are
    // ignored, but setStoreHost writes through the returned reference.
    static std::string host = [] {
        const char* configured = std::getenv("VANTREL_STORE_HOST");
        return configured != nullptr && isHostName(configured) ? std::string(configured)
                                                               : std::string("apps.store.example");
    }();
    return host;
}

}  // namespace

const std::string& StoreUtilsApple::getStoreHost() { return storeHost(); }

void StoreUtilsApple::setStoreHost(const std::string& host) {
    // An invalid host leaves the previous one in place.
    if (isHostName(host)) storeHost() = host;
}

std::string StoreUtilsApple::storePageURL(const std::string& appId) {
    if (!isNumber(appId)) return "";
    return "http://" + storeHost() + "/us/app/id" + appId + "?mt=8";
}

std::string StoreUtilsApple::appURL(const std::string& urlScheme) {
    // A scheme: a letter, then letters, digits, '+', '-' or '.'.
    if (urlScheme.empty() || !std::isalpha(static_cast<unsigned char>(urlScheme.front())) ||
        urlScheme.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.") !=
            std::string::npos) {
        return "";
    }
    return urlScheme + "://";
}

void StoreUtilsApple::openStore(const std::string& appId) {
    const std::string url = storePageURL(appId);
    if (!url.empty()) URLOpener::getCurrent()->openURL(url, nullptr);
}

bool StoreUtilsApple::isAppInstalled(const std::string& urlScheme) {
    const std::string url = appURL(urlScheme);
    // The short-circuit means the opener is never asked about an invalid scheme.
    return !url.empty() && URLOpener::getCurrent()->canOpenURL(url);
}

void StoreUtilsApple::openApp(const std::string& urlScheme) {
    const std::string url = appURL(urlScheme);
    if (!url.empty()) URLOpener::getCurrent()->openURL(url, nullptr);
}

void StoreUtilsApple::openInGameStore(const std::string& appId) {
    StoreProductViewController* sheet = StoreProductViewController::create();
    PlatformViewController* root = PlatformViewController::getRoot();
    // Without a root the sheet is neither presented nor given a delegate, yet the load below still
    // runs.
    if (root != nullptr) {
        // Null when the root does not implement the delegate interface; close() then does nothing.
        sheet->setDelegate(dynamic_cast<StoreProductViewControllerDelegate*>(root));
        // Up at once, empty; the product fills it when it has loaded.
        root->presentViewController(sheet, true);
    }
    sheet->loadProductWithParameters(appId, [](bool, const StoreError* error) {
        // An invalid identifier logs: Error StoreErrorDomain Code=2 with User Info { description =
        // "Invalid store item identifier"; }.
        if (error != nullptr) {
            const std::string text = error->domain + " Code=" + std::to_string(error->code);
            const std::string userInfo = "{ description = \"" + error->description + "\"; }";
            tovik::platformLog("Error %s with User Info %s.", text.c_str(), userInfo.c_str());
        }
    });
}
