#pragma once
// A grid bitmap font for the label tests: every letter is a 10 x 20 pixel cell of a white
// 128 x 128 page, advancing 10 pixels, on lines 20 pixels high, so positions in a layout can be
// computed by hand. It holds the space, a to z, the line feed's neighbours aside, and two CJK
// ideographs (U+65E5, U+672C).

#include <png.h>

#include <string>
#include <vector>

#include "2d/FontTestSupport.h"
#include "fixtures/ImageFixtures.h"

namespace tovik {
namespace testing {

constexpr int kGridAdvance = 10;
constexpr int kGridLineHeight = 20;

inline std::vector<unsigned> gridFontCharacters() {
    std::vector<unsigned> ids = {32};
    for (unsigned c = 'a'; c <= 'z'; ++c) ids.push_back(c);
    ids.push_back(0x65E5);
    ids.push_back(0x672C);
    return ids;
}

// Writes the font and its page into the scratch directory; returns the .fnt path.
inline std::string writeGridFont(const FontScratch& scratch, const std::string& name = "grid.fnt") {
    static const fixtures::Bytes png =
        fixtures::encodePng(128, 128, PNG_COLOR_TYPE_RGB_ALPHA, 8, fixtures::Bytes(128 * 128 * 4, 255));
    scratch.write("grid.png", std::string(reinterpret_cast<const char*>(png.data()), png.size()));
    std::string fnt =
        "info face=\"grid\" size=20 padding=0,0,0,0\n"
        "common lineHeight=20 base=16 scaleW=128 scaleH=128 pages=1\n"
        "page id=0 file=\"grid.png\"\n";
    const std::vector<unsigned> ids = gridFontCharacters();
    for (size_t i = 0; i < ids.size(); ++i) {
        const int width = ids[i] == 32 ? 0 : 10;
        fnt += "char id=" + std::to_string(ids[i]) + " x=" + std::to_string((i % 12) * 10) +
               " y=" + std::to_string((i / 12) * 20) + " width=" + std::to_string(width) +
               " height=20 xoffset=0 yoffset=0 xadvance=10 page=0 chnl=15\n";
    }
    return scratch.write(name, fnt);
}

}  // namespace testing
}  // namespace tovik
