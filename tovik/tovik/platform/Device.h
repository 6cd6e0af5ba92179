#pragma once
// What the engine asks of the device: a text drawn with a system font into an RGBA bitmap (the
// system-font path of labels and textures), and accelerometer updates switched on and off. Each
// platform layer implements it; the Linux one lays text out with Pango (shaping, right-to-left
// ordering, line breaking) and draws it with FreeType, finding fonts with fontconfig.

#include <cstdint>

#include "tovik/base/Data.h"
#include "tovik/math/FontDefinition.h"

namespace tovik {

class Device {
public:
    // One byte: the low four bits give the horizontal alignment (2 right, 3 centred, any other
    // value left), the high four bits the vertical alignment (1 top, 3 centred, any other value
    // bottom).
    enum class TextAlign : uint8_t {
        CENTER = 0x33,
        TOP = 0x13,
        TOP_RIGHT = 0x12,
        RIGHT = 0x32,
        BOTTOM_RIGHT = 0x22,
        BOTTOM = 0x23,
        BOTTOM_LEFT = 0x21,
        LEFT = 0x31,
        TOP_LEFT = 0x11,
    };

    // Draws `text` (UTF-8) with the definition's font, size, dimensions, fill colour and stroke
    // into a zero-filled bitmap of width x height RGBA pixels (8 bits per channel, premultiplied
    // alpha last). The font name's last path component without its extension names the font
    // family; an unknown family falls back to the system font of the same size, and letters the
    // font lacks are drawn with system fonts that have them. The text is shaped (joined scripts
    // take their joined forms) and each paragraph reads in its own direction, a right-to-left
    // one from the right. A dimension of 0 fits the text that way; a larger one bounds the
    // wrapping (at the breaks the Unicode line-breaking rules allow) and sets the bitmap's size,
    // each line placed in it by the alignment: left, centre and right are the bitmap's, whatever
    // the text's direction. An enabled stroke adds ceil(stroke size) pixels on each side. A text
    // longer than its box shows is laid out only as far as it shows. Letters whose font file
    // isn't a regular file are drawn with the named font. Returns the empty Data, leaving the
    // outputs unchanged, when the text is null, no font can be had, or the bitmap can't be made.
    static Data getTextureDataForText(const char* text, const FontDefinition& textDefinition, TextAlign align,
                                      int& width, int& height, bool& hasPremultipliedAlpha);

    // Starts or stops the accelerometer's readings, which arrive as acceleration events.
    static void setAccelerometerEnabled(bool isEnabled);
    // The time between two readings, in seconds.
    static void setAccelerometerInterval(double interval);

private:
    Device() = delete;
};

}  // namespace tovik
