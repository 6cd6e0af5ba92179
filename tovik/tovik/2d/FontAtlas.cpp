/*
 * Holds a font's glyph pages and letter definitions. For a TrueType font the constructor copies
 * the font's metrics, allocates a zeroed CPU page and uploads it as page 0.
 * prepareLetterDefinitions then rasterises missing letters into that CPU copy on shelves one line
 * high, opens a new page when one fills, and uploads the rows it touched with uploadRows. The CPU
 * copies are kept so that reloadTextures can upload them again. Other fonts get neither pages nor
 * packing here; they supply textures and definitions through addTexture and addLetterDefinition.
 */
#include "tovik/2d/FontAtlas.h"

#include <algorithm>
#include <cstring>

#include "tovik/2d/Font.h"
#include "tovik/2d/FontFreeType.h"
#include "tovik/2d/SceneContext.h"
#include "tovik/math/Size.h"

namespace tovik {

FontAtlas::FontAtlas(Font& font) : _font(&font) {
    _font->retain();
    _fontFreeType = dynamic_cast<FontFreeType*>(&font);
    if (_fontFreeType == nullptr) {
        return;  // other fonts bring their own pages
    }
    _commonLineHeight = static_cast<float>(_fontFreeType->getFontMaxHeight());
    _fontAscender = _fontFreeType->getFontAscender();
    if (_fontFreeType->isDistanceFieldEnabled()) {
        // The padding makes room for the distance map's spread on both sides of each glyph.
        _letterPadding = 2 * FontFreeType::DistanceMapSpread;
        _makeDistanceMap = true;
    }
    const bool outlined = _fontFreeType->getOutlineSize() > 0;
    _pixelFormat = outlined ? Texture2D::PixelFormat::AI88 : Texture2D::PixelFormat::A8;
    // AI88 takes two bytes a pixel, so an outlined page is 512 x 512 x 2 = 524288 bytes.
    _currentPageDataSize = CacheTextureWidth * CacheTextureHeight * (outlined ? 2 : 1);
    addPageData();
    Texture2D* page = newPageTexture();
    if (page != nullptr) {
        addTexture(page, 0);
        // addTexture took its own reference; dropping the creating one leaves the atlas as the
        // only holder.
        page->release();
    }
}

FontAtlas::~FontAtlas() {
    _font->release();
    relaseTextures();
}

void FontAtlas::addPageData() {
    // The trailing () zero-fills the buffer, so unpacked areas upload as empty.
    _pagesData.emplace_back(new unsigned char[static_cast<size_t>(_currentPageDataSize)]());
    _currentPageData = _pagesData.back().get();
}

void FontAtlas::reloadTextures() {
    if (_fontFreeType == nullptr) {
        return;  // other fonts' pages belong to the texture cache, which uploads them again itself
    }
    for (size_t index = 0; index < _pagesData.size(); ++index) {
        Texture2D* page = getTexture(static_cast<int>(index));
        // Only pages without a GL name, or whose name belongs to an earlier context, are uploaded
        // again.
        if (page == nullptr || (page->getName() != 0 && !page->hasNameFromOtherContext())) {
            continue;
        }
        if (page->initWithData(_pagesData[index].get(), _currentPageDataSize, _pixelFormat, CacheTextureWidth,
                               CacheTextureHeight, Size(CacheTextureWidth, CacheTextureHeight))) {
            if (_antialiasEnabled) page->setAntiAliasTexParameters();
            else page->setAliasTexParameters();
        }
    }
}

Texture2D* FontAtlas::newPageTexture() const {
    auto* texture = new Texture2D();
    if (!texture->initWithData(_currentPageData, _currentPageDataSize, _pixelFormat, CacheTextureWidth,
                               CacheTextureHeight, Size(CacheTextureWidth, CacheTextureHeight))) {
        texture->release();
        return nullptr;
    }
    if (_antialiasEnabled) texture->setAntiAliasTexParameters();
    else texture->setAliasTexParameters();
    return texture;
}

void FontAtlas::relaseTextures() {
    for (auto& page : _atlasTextures) {
        page.second->release();
    }
    _atlasTextures.clear();
}

void FontAtlas::addLetterDefinition(const FontLetterDefinition& letterDefinition) {
    // A later definition for the same letter replaces the earlier one.
    _letterDefinitions[letterDefinition.letterChar] = letterDefinition;
}

bool FontAtlas::getLetterDefinitionForChar(char16_t letterChar, FontLetterDefinition& outDefinition) const {
    auto it = _letterDefinitions.find(static_cast<unsigned short>(letterChar));
    if (it == _letterDefinitions.end()) {
        outDefinition.validDefinition = false;
        return false;
    }
    outDefinition = it->second;
    return true;
}

void FontAtlas::addTexture(Texture2D* texture, int pageIndex) {
    if (texture == nullptr) return;
    texture->retain();
    // Retaining before the swap keeps a texture alive when it is added again under its own page
    // and the old entry is released.
    auto [it, added] = _atlasTextures.emplace(pageIndex, texture);
    if (!added) {
        it->second->release();
        it->second = texture;
    }
}

Texture2D* FontAtlas::getTexture(int pageIndex) const {
    auto it = _atlasTextures.find(pageIndex);
    return it == _atlasTextures.end() ? nullptr : it->second;
}

void FontAtlas::uploadRows(int firstRow, int rowCount) {
    // Clamped to the page: a request for rows 480 to 543 becomes 32 rows, 480 to 511.
    rowCount = std::min(rowCount, CacheTextureHeight - firstRow);
    Texture2D* page = getTexture(_currentPage);
    if (page == nullptr || rowCount <= 0) return;
    const int bytesPerPixel = _pixelFormat == Texture2D::PixelFormat::AI88 ? 2 : 1;
    page->updateWithData(_currentPageData + static_cast<size_t>(firstRow) * CacheTextureWidth * bytesPerPixel, 0,
                         firstRow, CacheTextureWidth, rowCount);
}

bool FontAtlas::prepareLetterDefinitions(const std::u16string& text) {
    if (_fontFreeType == nullptr) {
        return false;
    }
    const float scaleFactor = SceneContext::get()->getContentScaleFactor();
    const float offsetAdjust = _letterPadding / 2;
    // The line's depth below the baseline; each glyph's clip is measured from the line's bottom
    // with it.
    const int bottomHeight = static_cast<int>(_commonLineHeight - _fontAscender);
    // The first shelf row touched in this call; the upload starts here.
    int startY = static_cast<int>(_currentPageOrigY);
    bool anyNewLetter = false;

    for (char16_t c : text) {
        const auto letter = static_cast<unsigned short>(c);
        // Also skips a letter repeated in the same text after its first pass.
        if (_letterDefinitions.count(letter) != 0) {
            continue;
        }
        long bitmapWidth = 0;
        long bitmapHeight = 0;
        Rect rect;
        int xAdvance = 0;
        unsigned char* bitmap = _fontFreeType->getGlyphBitmap(letter, bitmapWidth, bitmapHeight, rect, xAdvance);

        FontLetterDefinition definition;
        definition.letterChar = letter;
        definition.xAdvance = xAdvance;
        if (bitmap == nullptr) {
            // Missing or empty glyphs (a space) take no room on the page, only an advance.
            definition.validDefinition = xAdvance != 0;
            // The pen still moves one pixel, though nothing is drawn.
            _currentPageOrigX += 1;
            _letterDefinitions[letter] = definition;
            continue;
        }
        anyNewLetter = true;
        definition.validDefinition = true;
        definition.width = rect.size.width + _letterPadding;
        definition.height = rect.size.height + _letterPadding;
        definition.offsetX = rect.origin.x + offsetAdjust;
        definition.offsetY = _fontAscender + rect.origin.y - offsetAdjust;
        definition.clipBottom = static_cast<int>(bottomHeight - (definition.height + rect.origin.y + offsetAdjust));

        // Shelf packing: at x 500 a glyph 20 pixels wide would end at 520, past 512, so it starts
        // a new shelf one line height lower.
        if (_currentPageOrigX + definition.width > CacheTextureWidth) {
            _currentPageOrigY += _commonLineHeight;
            _currentPageOrigX = 0;
            // The next shelf would not fit on this page, so the rows written here are uploaded
            // before the current data pointer moves to a fresh zeroed page.
            if (_currentPageOrigY + _commonLineHeight >= CacheTextureHeight) {
                uploadRows(startY, CacheTextureHeight - startY);
                startY = 0;
                _currentPageOrigY = 0;
                addPageData();
                ++_currentPage;
                Texture2D* page = newPageTexture();
                if (page != nullptr) {
                    addTexture(page, _currentPage);
                    page->release();
                }
            }
        }
        _fontFreeType->renderCharAt(_currentPageData, static_cast<int>(_currentPageOrigX),
                                    static_cast<int>(_currentPageOrigY), bitmap, bitmapWidth, bitmapHeight);

        definition.U = _currentPageOrigX;
        definition.V = _currentPageOrigY;
        definition.textureID = _currentPage;
        // One pixel of gap between neighbours.
        _currentPageOrigX += definition.width + 1;

        // Packing works in pixels; the stored quad size and corner are converted to points only
        // after the pen has moved.
        definition.width /= scaleFactor;
        definition.height /= scaleFactor;
        definition.U /= scaleFactor;
        definition.V /= scaleFactor;
        _letterDefinitions[letter] = definition;
    }

    if (anyNewLetter) {
        // Uploads from the first touched row through the bottom of the current shelf; uploadRows
        // clamps the last shelf to the page.
        uploadRows(startY, static_cast<int>(_currentPageOrigY) - startY + static_cast<int>(_commonLineHeight));
    }
    return true;
}

}  // namespace tovik
