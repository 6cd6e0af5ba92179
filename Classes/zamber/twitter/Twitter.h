#pragma once
// Sharing: posts a text with an image to a social service. The game calls the static
// Twitter::tweet; the platform part (zamber::ios::TwitterApple) opens the platform's compose
// sheet for the service when the device offers it, and the activity sheet, where the player
// picks any target, otherwise. Stateless; main thread only; the caller learns no result. The
// shell installs the platform part before the launch (tests install theirs); without one a
// share goes nowhere.

#include <string>

namespace zamber {
namespace twitter {

// The share target.
enum class ServiceType : int { Twitter = 0, SinaWeibo = 1, TencentWeibo = 2 };

// What the platform gives the front: the share itself, with tweet's arguments.
struct TwitterPlatform {
    void (*tweet)(ServiceType type, const std::string& text, const std::string& imagePath, float x, float y) = nullptr;
};

class Twitter {
public:
    static void installPlatform(const TwitterPlatform& platform);
    // x and y place the activity sheet's popover, in the unit square of the screen, x from the
    // left and y from the bottom. An empty or unreadable image path shares the text alone.
    static void tweet(ServiceType type, const std::string& text, const std::string& imagePath, float x, float y);
};

}  // namespace twitter
}  // namespace zamber
