#pragma once
// The image behind the director's statistics display, built into the engine: one row of 83
// glyph cells of 12 x 32 pixels for the character codes 46 ('.') to 128 on a 999 x 54 RGBA
// image, as PNG bytes. Generated at build time from a monospace font (tools/assets/statsgen).

namespace tovik {

extern const unsigned char tk_fps_images_png[];
unsigned int tk_fps_images_len();

}  // namespace tovik
