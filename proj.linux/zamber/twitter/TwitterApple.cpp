/*
 * Chooses and presents the share sheet for a request. tweet turns a service enum into a
 * service-type string, with Tencent Weibo gated on the system version, and hands it to _tweet.
 * _tweet loads the image, then uses the compose sheet when that service type is available and the
 * activity sheet, through shareSheet, otherwise. systemVersion reads the device profile unless
 * setSystemVersion stored an override, and both the Tencent gate and the popover gate see that
 * value.
 */
#include "zamber/twitter/TwitterApple.h"

#include <cstdlib>

#include "AppController.h"
#include "RootViewController.h"
#include "tovik/platform/linux/DeviceProfile.h"
#include "tovik/platform/linux/PlatformPaths.h"
#include "zamber/twitter/ActivityViewController.h"
#include "zamber/twitter/ComposeViewController.h"
#include "zamber/twitter/PlatformImage.h"

namespace zamber {
namespace ios {

namespace {

std::string s_systemVersion;

}  // namespace

float systemVersion() {
    // Read as a float, as the platform's version text reads: "7.1.2" is 7.1.
    const std::string& version = s_systemVersion.empty() ? tovik::DeviceProfile::current().systemVersion : s_systemVersion;
    // strtof stops at the second dot and gives 0 for text with no leading number, so such a
    // version counts as below both 7.0 and 8.0.
    return std::strtof(version.c_str(), nullptr);
}

void setSystemVersion(const std::string& version) { s_systemVersion = version; }

std::string documentationDirectory() { return tovik::PlatformPaths::documentsDirectory() + "/Documentation"; }

void TwitterApple::tweet(twitter::ServiceType type, const std::string& text, const std::string& imagePath, float x,
                         float y) {
    const char* serviceType = nullptr;
    switch (type) {
        case twitter::ServiceType::Twitter:
            serviceType = SLServiceTypeTwitter;
            break;
        case twitter::ServiceType::SinaWeibo:
            serviceType = SLServiceTypeSinaWeibo;
            break;
        case twitter::ServiceType::TencentWeibo:
            // Before 7.0 serviceType stays null, which sends _tweet to the activity sheet.
            if (systemVersion() >= 7.0f) serviceType = SLServiceTypeTencentWeibo;
            break;
    }
    _tweet(serviceType, text, imagePath, std::function<void(int)>(), x, y);
}

void _tweet(const char* serviceType, const std::string& text, const std::string& imagePath,
            const std::function<void(int)>& callback, float x, float y) {
    PlatformImage* image = nullptr;
    if (!imagePath.empty()) {
        std::string path = imagePath;
        // A path not starting with '/' is taken from the documentation directory, so "a.png"
        // becomes that directory plus "/a.png"; when the directory is empty, the relative path is
        // used as given.
        if (path[0] != '/') {
            const std::string directory = documentationDirectory();
            if (!directory.empty()) path = directory + "/" + path;
        }
        // A missing or unreadable file leaves image null, and the share goes on with text only.
        image = PlatformImage::imageWithContentsOfFile(path);
    }

    if (serviceType == nullptr || !ComposeViewController::isAvailableForServiceType(serviceType)) {
        shareSheet(&text, image, x, y);
        // Heard as soon as shareSheet returns, before the player answers the activity sheet.
        if (callback) callback(ShareResultActivitySheet);
        return;
    }

    ComposeViewController* sheet = ComposeViewController::composeViewControllerForServiceType(serviceType);
    // The callback is captured by value, so it stays usable after this call returns; any result
    // other than ResultDone counts as cancelled.
    sheet->setCompletionHandler([callback](ComposeViewController::Result result) {
        if (callback) callback(result == ComposeViewController::ResultDone ? ShareResultSent : ShareResultCancelled);
    });
    sheet->setInitialText(text);
    if (image != nullptr) sheet->addImage(image);
    if (RootViewController* root = AppController::rootViewController()) root->presentViewController(sheet, true);
}

void shareSheet(const std::string* text, PlatformImage* image, float x, float y) {
    std::vector<ActivityViewController::Item> items;
    if (text != nullptr) items.push_back({*text, nullptr});
    if (image != nullptr) items.push_back({std::string(), image});
    ActivityViewController* sheet = ActivityViewController::create(items);

    RootViewController* root = AppController::rootViewController();
    if (root == nullptr) return;
    if (systemVersion() >= 8.0f) {
        ActivityViewController::PopoverAnchor anchor;
        anchor.sourceController = root;
        // The position's y runs up from the bottom; the view's runs down from the top.
        anchor.x = x * root->getViewWidth();
        // With x 0.5 and y 0.25 on a 320 x 480 root view, the anchor is the 1 x 1 point at (160,
        // 360), and the arrow points down at it.
        anchor.y = (1 - y) * root->getViewHeight();
        anchor.width = 1;
        anchor.height = 1;
        anchor.permittedArrowDirections = ActivityViewController::ArrowDown;
        sheet->setPopoverAnchor(anchor);
    }
    root->presentViewController(sheet, true);
}

}  // namespace ios
}  // namespace zamber
