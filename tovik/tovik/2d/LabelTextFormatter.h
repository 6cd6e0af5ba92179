#pragma once
// Lays out a label's text with its font atlas's letter definitions: places every letter and
// sets the content size, wraps lines at the maximum line width, and shifts lines for centred
// and right alignment. Pen positions are pixels; letter positions are points.

namespace tovik {

class Label;

class LabelTextFormatter {
public:
    // False for an empty text.
    static bool createStringSprites(Label* label);
    // Replaces the label's text by the wrapped text; recomputes its lines and kernings.
    static bool multilineText(Label* label);
    static bool alignText(Label* label);
};

}  // namespace tovik
