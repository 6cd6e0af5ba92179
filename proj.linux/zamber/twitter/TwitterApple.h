#pragma once
// The platform part of sharing: picks the compose sheet (ComposeViewController) of the wanted
// service when the device offers it, the activity sheet (ActivityViewController) otherwise, and
// presents it on the root view controller. The sheets deliver to the ShareOutbox.

#include <functional>
#include <string>

#include "zamber/twitter/Twitter.h"

class PlatformImage;

namespace zamber {
namespace ios {

// What _tweet's callback hears.
enum ShareResult { ShareResultSent = 0, ShareResultCancelled = 1, ShareResultActivitySheet = 2 };

class TwitterApple {
public:
    // Maps the type to its service type (Tencent Weibo only from system version 7.0; an
    // unknown type to none) and shares with no callback.
    static void tweet(twitter::ServiceType type, const std::string& text, const std::string& imagePath, float x,
                      float y);
};

// Shares through the compose sheet of `serviceType` (null: none) or, when there is none or the
// service has no account, through the activity sheet, after which `callback` hears
// ShareResultActivitySheet at once. The compose sheet's answer reaches `callback` as
// ShareResultSent or ShareResultCancelled. A relative image path is taken from the
// documentation directory (DocumentationDirectory).
void _tweet(const char* serviceType, const std::string& text, const std::string& imagePath,
            const std::function<void(int)>& callback, float x, float y);

// Presents the activity sheet with the text and the image, each when present; from system
// version 8.0 its popover points down at (x, 1 - y) of the root view.
void shareSheet(const std::string* text, PlatformImage* image, float x, float y);

// The system version the sheets are chosen by: the device's, unless a test poses as another
// system ("" restores the device's).
float systemVersion();
void setSystemVersion(const std::string& version);

// The platform's documentation directory, under which relative image paths are sought (it is
// not the documents directory, which holds the game's own files).
std::string documentationDirectory();

}  // namespace ios
}  // namespace zamber
