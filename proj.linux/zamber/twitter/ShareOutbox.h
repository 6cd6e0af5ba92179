#pragma once
// Where the stand-in share sheets deliver what the player sent: a directory, by default
// "outbox" in the documents directory (VANTREL_OUTBOX names another one for the game's runs).
// Each share is numbered in order: "000001-twitter.plist" holds "service", the "text" when
// there is one, and the "image" file's name when there is one, the image beside it
// ("000001-twitter.png") with the bytes it was read from. The image is written first and the
// property list last, both atomically, so a listed entry is always whole.

#include <string>
#include <vector>

class PlatformImage;

class ShareOutbox {
public:
    // Writes one entry; false (nothing listed) when it can't be written.
    static bool write(const std::string& service, const std::string* text, const PlatformImage* image);

    // The entries' property-list paths, in order.
    static std::vector<std::string> entries();

    static std::string directory();
    // An empty path restores the default.
    static void setDirectory(const std::string& directory);
};
