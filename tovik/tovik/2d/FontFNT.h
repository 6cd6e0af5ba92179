#pragma once
// A bitmap font as a glyph source: a parsed .fnt description and its one page image.

#include <string>

#include "tovik/2d/Font.h"
#include "tovik/math/Vec2.h"

namespace tovik {

class BMFontConfiguration;

class FontFNT : public Font {
public:
    // Autoreleased, or null when the description or its image can't be loaded. The image
    // offset (pixels) moves every glyph's place on the image.
    static FontFNT* create(const std::string& fntFilePath, const Vec2& imageOffset = Vec2::ZERO);
    // Drops every cached bitmap-font description.
    static void purgeCachedData();

    FontAtlas* createFontAtlas() override;
    int* getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const override;
    int getHorizontalKerningForChars(unsigned short firstChar, unsigned short secondChar) const;

    BMFontConfiguration* getConfiguration() const { return _configuration; }

private:
    FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset);
    ~FontFNT() override;

    BMFontConfiguration* _configuration;
    Vec2 _imageOffset;  // points
};

}  // namespace tovik
