#pragma once
// The panel of a share sheet over the game: the game dimmed behind a card that holds the title,
// the text to share and its picture, with Cancel and Post buttons that answer for the player.

#include <functional>
#include <string>

#include "views/PlatformView.h"

class PlatformImage;

class ShareSheetView {
public:
    // The card and its buttons, in screen points for a screen `width` wide: centred, 20 points
    // from the sides.
    static constexpr double kCardHeight = 300;
    static constexpr double kButtonWidth = 90;
    static constexpr double kButtonHeight = 36;
    static constexpr double kMargin = 20;

    // A full-screen view; autoreleased. `image` may be null (or not decode: no picture).
    static PlatformView* create(double width, double height, const std::string& title, const std::string& text,
                                PlatformImage* image, std::function<void()> cancel, std::function<void()> post);

    // Where the card is on a screen of `width` x `height` points.
    static ViewRect cardFrame(double width, double height);
};
