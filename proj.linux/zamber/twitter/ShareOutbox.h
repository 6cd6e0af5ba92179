#pragma once
// Where the stand-in share sheets deliver what the player sent: a directory, by default
// "outbox" in the documents directory (VANTREL_OUTBOX names another one for the game's runs).
// Each share is numbered in order: "000001-twitter.plist" holds "service", the "text" when
// there is one, and the "image" file's name when there is one, the image beside it
// ("000001-twitter.png") with the bytes it was read from. Numbers have at least six digits and
// no limit: past 999999 they take a seventh, and so on. The image is written first and the
// property list last, both atomically and only where nothing is yet, so a listed entry is
// always whole and no share replaces another, even one another copy of the game writes at the
// same moment.
//
// The outbox is kept as the game's files are (tovik::KeptFile): a symbolic link to a directory
// is followed; anything else in its place is logged by name and left as it is; an outbox that
// can't be listed is logged with the reason and nothing is written, since a number chosen
// blind could take another share's place.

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
