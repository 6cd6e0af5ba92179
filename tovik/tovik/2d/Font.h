#pragma once
// Text in the 2d module: where a label's letters come from.
//
// A `Font` is a source of glyphs: a TrueType face (FontFreeType), a bitmap font (FontFNT, read
// from a .fnt file by BMFontConfiguration) or a character map. A font builds a `FontAtlas`: the
// glyph pages (textures) and one `FontLetterDefinition` per UTF-16 code unit that labels cut
// their quads from. `FontAtlasCache` shares atlases between labels under a key made of the font
// file and its settings.
//
// Ownership: the atlas holds one reference to its font and one to each page; every caller of
// the atlas cache holds one reference to the atlas and gives it back with releaseFontAtlas.

#include <string>

#include "tovik/base/Ref.h"

namespace tovik {

class FontAtlas;

// The characters a TrueType atlas prepares up front. DYNAMIC prepares none: letters are
// rasterised when a text needs them.
enum class GlyphCollection { DYNAMIC = 0, NEHE = 1, ASCII = 2, CUSTOM = 3 };

class Font : public Ref {
public:
    ~Font() override;

    // A new atlas for this font, or null when one can't be built.
    virtual FontAtlas* createFontAtlas() = 0;
    // A new array of text.size() kerning amounts in pixels (the caller deletes it with delete[]),
    // or null; outNumLetters is set to the number of entries.
    virtual int* getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const = 0;
    // The characters to prepare, as UTF-8: the custom glyphs when set, else the built-in set of
    // the collection, null for DYNAMIC.
    virtual const char* getCurrentGlyphCollection() const;
    virtual int getFontMaxHeight() const { return 0; }

    // Custom glyphs are kept (copied) only for DYNAMIC and CUSTOM.
    void setCurrentGlyphCollection(GlyphCollection glyphs, const char* customGlyphs = nullptr);
    GlyphCollection getGlyphCollection() const { return _usedGlyphs; }

    // The built-in sets, UTF-8.
    static const char* asciiGlyphs();
    static const char* neheGlyphs();

protected:
    Font() = default;

    GlyphCollection _usedGlyphs = GlyphCollection::ASCII;
    // Owned, terminated by two zero bytes; null unless set.
    char* _customGlyphs = nullptr;
};

}  // namespace tovik
