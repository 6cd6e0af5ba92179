#pragma once
// The panel of a share sheet over the game: the game dimmed behind a card that holds the title,
// the text to share and its picture, with Cancel and Post buttons that answer for the player.
// The text wraps within the card, and the card grows to hold it; on a screen too short for both,
// the picture gives way first.

#include <functional>
#include <string>

#include "views/PlatformView.h"

class PlatformImage;

class ShareSheetView {
public:
    // The card and its buttons, in screen points for a screen `width` wide: centred, 20 points
    // from the sides. A card with a short text is kCardHeight high.
    static constexpr double kCardHeight = 300;
    static constexpr double kButtonWidth = 90;
    static constexpr double kButtonHeight = 36;
    static constexpr double kMargin = 20;
    // Inside the card: the text's top, its side insets, its least height, and the picture's box
    // under it.
    static constexpr double kTextTop = 52;
    static constexpr double kTextInset = 12;
    static constexpr double kTextPoints = 14;
    static constexpr double kMinTextHeight = 40;
    static constexpr double kPictureGap = 4;
    static constexpr double kPictureBoxHeight = 192;
    static constexpr double kBottomInset = 12;

    // A full-screen view; autoreleased. `image` may be null (or not decode: no picture).
    static PlatformView* create(double width, double height, const std::string& title, const std::string& text,
                                PlatformImage* image, std::function<void()> cancel, std::function<void()> post);

    // Where the card holding `text` is on a screen of `width` x `height` points.
    static ViewRect cardFrame(double width, double height, const std::string& text);
    // Where the text goes in that card (card coordinates).
    static ViewRect textFrame(double width, double height, const std::string& text);

private:
    struct Layout {
        ViewRect card;
        double textHeight;
        double pictureBoxHeight;
    };
    static Layout layOut(double width, double height, const std::string& text);
};
