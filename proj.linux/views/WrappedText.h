#pragma once
// Text that a view breaks into lines within its width, from its top left corner, in the system
// font: the way the platform's sheets show the player's own words. It is measured here exactly
// as the overlay draws it (a system-font label of the view's width, drawn at the engine's
// content scale), so that a view sized by height() holds every line that is drawn.

#include <string>

class WrappedText {
public:
    // The font name the text is drawn with: no family has it, so it stands for the system font
    // (which falls back, letter by letter, to a system font that has them all).
    static constexpr const char* kFontName = "";

    // The height in whole points of `text` at `points` broken into lines within `width` points;
    // 0 for an empty text, or when no font can draw it.
    static double height(const std::string& text, float points, double width);
};
