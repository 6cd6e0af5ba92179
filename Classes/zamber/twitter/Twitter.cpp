/*
 * Stores the platform's share function and forwards each tweet call to it unchanged; with no
 * function installed the call does nothing.
 */
#include "zamber/twitter/Twitter.h"

namespace zamber {
namespace twitter {

namespace {

TwitterPlatform s_platform;

}  // namespace

void Twitter::installPlatform(const TwitterPlatform& platform) { s_platform = platform; }

void Twitter::tweet(ServiceType type, const std::string& text, const std::string& imagePath, float x, float y) {
    if (s_platform.tweet != nullptr) s_platform.tweet(type, text, imagePath, x, y);
}

}  // namespace twitter
}  // namespace zamber
