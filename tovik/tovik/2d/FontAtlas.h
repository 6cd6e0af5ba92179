#pragma once
// A font's glyph pages and the place of every letter on them. TrueType atlases rasterise
// missing letters on demand into 512 x 512 pages, packed on shelves one line high; other fonts
// add their own pages and definitions.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "tovik/base/Ref.h"
#include "tovik/renderer/Texture2D.h"

namespace tovik {

class Font;
class FontFreeType;

// One letter: where its quad is cut from a page and how it sits against the pen.
struct FontLetterDefinition {
    unsigned short letterChar = 0;
    float U = 0;  // top-left corner on the page, points
    float V = 0;
    float width = 0;  // points
    float height = 0;
    float offsetX = 0;  // quad placement relative to the pen, pixels
    float offsetY = 0;
    int textureID = 0;
    bool validDefinition = false;  // drawable, or an empty glyph with an advance
    int xAdvance = 0;              // pixels
    int clipBottom = 0;            // pixels between the glyph's bottom and the line's bottom
};

class FontAtlas : public Ref {
public:
    static constexpr int CacheTextureWidth = 512;
    static constexpr int CacheTextureHeight = 512;

    // Retains the font. A TrueType font gets its metrics copied and an empty page 0.
    explicit FontAtlas(Font& font);
    ~FontAtlas() override;

    void addLetterDefinition(const FontLetterDefinition& letterDefinition);
    // False, with outDefinition's valid flag cleared, when the letter has no definition.
    bool getLetterDefinitionForChar(char16_t letterChar, FontLetterDefinition& outDefinition) const;
    // Rasterises the letters of the text that have no definition yet; false for fonts that can't.
    bool prepareLetterDefinitions(const std::u16string& text);

    // Retains the texture; a texture already under that page is released.
    void addTexture(Texture2D* texture, int pageIndex);
    Texture2D* getTexture(int pageIndex) const;
    size_t getPageCount() const { return _atlasTextures.size(); }

    float getCommonLineHeight() const { return _commonLineHeight; }
    void setCommonLineHeight(float newHeight) { _commonLineHeight = newHeight; }
    const Font* getFont() const { return _font; }
    int getFontAscender() const { return _fontAscender; }

    // Releases every page.
    void relaseTextures();
    // After a change of GL context: a TrueType atlas uploads every page again, from its own copy,
    // into the same texture objects, so letters already laid out keep their places. The pages of
    // other fonts come from the texture cache, which reloads them.
    void reloadTextures();

private:
    Texture2D* newPageTexture() const;
    // Appends a zeroed CPU copy for a new page and makes it the current one.
    void addPageData();
    void uploadRows(int firstRow, int rowCount);

    std::unordered_map<int64_t, Texture2D*> _atlasTextures;
    std::unordered_map<unsigned short, FontLetterDefinition> _letterDefinitions;
    float _commonLineHeight = 0;
    Font* _font = nullptr;
    FontFreeType* _fontFreeType = nullptr;  // _font when it is TrueType

    // The shelf packer's state: the current page, its CPU copy and the next free position. The
    // copies of the pages before it are kept too, for a new GL context to get them again.
    int _currentPage = 0;
    std::vector<std::unique_ptr<unsigned char[]>> _pagesData;
    unsigned char* _currentPageData = nullptr;
    int _currentPageDataSize = 0;
    float _currentPageOrigX = 0;
    float _currentPageOrigY = 0;
    float _letterPadding = 0;
    bool _makeDistanceMap = false;
    int _fontAscender = 0;
    bool _antialiasEnabled = true;
    Texture2D::PixelFormat _pixelFormat = Texture2D::PixelFormat::A8;
};

}  // namespace tovik
