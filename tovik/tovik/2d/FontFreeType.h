#pragma once
// A TrueType or OpenType face as a glyph source: single glyphs rasterised at a pixel size,
// optionally with an outline (a two-channel image: outline, then glyph) or as a signed distance
// field, drawn into font atlas pages. Font files are read once per path and shared by every face
// on them; the FreeType library lives from the first font to the director's purge.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_STROKER_H

#include <string>
#include <vector>

#include "tovik/2d/Font.h"
#include "tovik/math/Rect.h"

namespace tovik {

class FontFreeType : public Font {
public:
    // Margin of a distance map on each side, pixels.
    static constexpr int DistanceMapSpread = 3;

    // The font with one reference (not autoreleased: the atlas built from it takes it over), or
    // null when the face can't be opened at that size.
    static FontFreeType* create(const std::string& fontName, int fontSize, GlyphCollection glyphs,
                                const char* customGlyphs, bool distanceFieldEnabled = false, int outline = 0);
    static void shutdownFreeType();
    static bool isFreeTypeInitialized() { return s_freeTypeInitialized; }
    // How many open faces share the bytes of the font file at `fontName` (0: not in memory).
    static unsigned int getFontDataUseCount(const std::string& fontName);

    // The signed distance field of an 8-bit coverage bitmap: a new[] buffer of
    // (width + 6) x (height + 6) bytes, 128 on the edge, 16 per pixel of distance.
    static unsigned char* makeDistanceMap(const unsigned char* img, long width, long height);

    FontAtlas* createFontAtlas() override;
    int* getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const override;
    int getFontMaxHeight() const override;
    virtual int getFontAscender() const;

    int getHorizontalKerningForChars(unsigned short firstChar, unsigned short secondChar) const;

    // The glyph of `ch`, or null (rectangle size and advance 0) when the face has none. The
    // rectangle is x = left bearing, y = minus the top bearing, and the size, in pixels. Without
    // an outline the buffer belongs to FreeType and lives until the next glyph; with one it is a
    // new[] two-channel image that renderCharAt frees.
    unsigned char* getGlyphBitmap(unsigned short ch, long& outWidth, long& outHeight, Rect& outRect, int& xAdvance);
    // Draws a glyph bitmap into a 512-pixel-wide page of 512 rows at (posX, posY), clipped to the page.
    void renderCharAt(unsigned char* dest, int posX, int posY, unsigned char* bitmap, long bitmapWidth,
                      long bitmapHeight);

    bool isDistanceFieldEnabled() const { return _distanceFieldEnabled; }
    float getOutlineSize() const { return _outlineSize; }
    const std::string& getFontName() const { return _fontName; }

private:
    FontFreeType(bool distanceFieldEnabled, int outline);
    ~FontFreeType() override;

    bool createFontObject(const std::string& fontName, int fontSize);
    // The stroked outline of `ch` as a new[] 8-bit bitmap, with its grid-fitted box; null when
    // the glyph is not an outline.
    unsigned char* getGlyphBitmapWithOutline(unsigned short ch, FT_BBox& bbox);
    static FT_Library getFTLibrary();

    FT_Face _fontRef = nullptr;
    FT_Stroker _stroker = nullptr;
    std::string _fontName;
    bool _distanceFieldEnabled = false;
    float _outlineSize = 0;
    bool _holdsFontData = false;
    // The last glyph's coverage, rows packed to its width.
    std::vector<unsigned char> _glyphBuffer;

    static FT_Library s_library;
    static bool s_freeTypeInitialized;
};

}  // namespace tovik
