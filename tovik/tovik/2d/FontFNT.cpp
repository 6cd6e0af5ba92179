/*
 * Builds glyph sources from bitmap-font descriptions. Each description is parsed once per name and
 * kept in a file-wide cache, and each font retains the description it was made from. The font's
 * atlas copies every glyph rectangle of the description into a letter definition on the one page
 * image. Creation checks that the image loads; building the atlas fetches the image again through
 * the texture cache and places it as texture 0.
 */
#include "tovik/2d/FontFNT.h"

#include "tovik/2d/BMFontConfiguration.h"
#include "tovik/2d/FontAtlas.h"
#include "tovik/2d/SceneContext.h"
#include "tovik/base/Map.h"
#include "tovik/renderer/TextureCache.h"

namespace tovik {

namespace {

// Parsed descriptions by the name the caller gave, each retained, until purgeCachedData.
Map<std::string, BMFontConfiguration*>* s_configurations = nullptr;

}  // namespace

// Looks the name up in the cache, creating the cache on first use. A description that fails to
// parse is not cached, so the next call with that name reads the file again.
BMFontConfiguration* FNTConfigLoadFile(const std::string& fntFile) {
    if (s_configurations == nullptr) {
        s_configurations = new Map<std::string, BMFontConfiguration*>();
    }
    BMFontConfiguration* configuration = s_configurations->at(fntFile);
    if (configuration == nullptr) {
        configuration = BMFontConfiguration::create(fntFile);
        if (configuration != nullptr) {
            s_configurations->insert(fntFile, configuration);
        }
    }
    return configuration;
}

// Later loads start a fresh cache; fonts already made keep their own retain on their description.
void FontFNT::purgeCachedData() {
    delete s_configurations;
    s_configurations = nullptr;
}

FontFNT* FontFNT::create(const std::string& fntFilePath, const Vec2& imageOffset) {
    BMFontConfiguration* configuration = FNTConfigLoadFile(fntFilePath);
    if (configuration == nullptr) {
        return nullptr;
    }
    // The description stays cached even when its image is missing: the cache owns it.
    TextureCache* textures = SceneContext::get()->getTextureCache();
    if (textures == nullptr || textures->addImage(configuration->getAtlasName()) == nullptr) {
        return nullptr;
    }
    auto* font = new FontFNT(configuration, imageOffset);
    font->autorelease();
    return font;
}

// The offset is turned from pixels into points here: at content scale 2, an offset of (4, 2) is
// stored as (2, 1).
FontFNT::FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset)
    : _configuration(configuration),
      _imageOffset(imageOffset.x / SceneContext::get()->getContentScaleFactor(),
                   imageOffset.y / SceneContext::get()->getContentScaleFactor()) {
    _configuration->retain();
}

FontFNT::~FontFNT() { _configuration->release(); }

int FontFNT::getHorizontalKerningForChars(unsigned short firstChar, unsigned short secondChar) const {
    return _configuration->getKerningAmount(firstChar, secondChar);
}

// Entry c holds the kerning between letter c and letter c + 1, and the last entry is 0, so "AV"
// gives {kerning(A, V), 0}. The caller owns the new[] array; empty text gives null.
int* FontFNT::getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const {
    outNumLetters = static_cast<int>(text.size());
    if (outNumLetters == 0) {
        return nullptr;
    }
    int* sizes = new int[outNumLetters];
    for (int c = 0; c < outNumLetters; ++c) {
        sizes[c] = c + 1 < outNumLetters ? getHorizontalKerningForChars(text[c], text[c + 1]) : 0;
    }
    return sizes;
}

FontAtlas* FontFNT::createFontAtlas() {
    auto* atlas = new FontAtlas(*this);
    const std::set<unsigned int>* characters = _configuration->getCharacterSet();
    // A description with no glyphs, no character set or no line height yields no atlas.
    if (_configuration->getFontDefCount() == 0 || characters == nullptr || characters->empty() ||
        _configuration->getCommonHeight() == 0) {
        atlas->release();
        return nullptr;
    }
    atlas->setCommonLineHeight(static_cast<float>(_configuration->getCommonHeight()));

    const float scaleFactor = SceneContext::get()->getContentScaleFactor();
    // Glyph rectangles are in image pixels; dividing by the scale factor and adding the point
    // offset gives the letter's place on the page, while the offsets and advance are copied
    // unscaled.
    _configuration->forEachFontDef([&](const _BMFontDef& fontDef) {
        FontLetterDefinition definition;
        definition.letterChar = static_cast<unsigned short>(fontDef.charID);
        definition.U = fontDef.rect.origin.x / scaleFactor + _imageOffset.x;
        definition.V = fontDef.rect.origin.y / scaleFactor + _imageOffset.y;
        definition.width = fontDef.rect.size.width / scaleFactor;
        definition.height = fontDef.rect.size.height / scaleFactor;
        definition.offsetX = fontDef.xOffset;
        definition.offsetY = fontDef.yOffset;
        definition.textureID = 0;
        definition.validDefinition = true;
        definition.xAdvance = fontDef.xAdvance;
        atlas->addLetterDefinition(definition);
    });

    TextureCache* textures = SceneContext::get()->getTextureCache();
    Texture2D* texture = textures != nullptr ? textures->addImage(_configuration->getAtlasName()) : nullptr;
    if (texture == nullptr) {
        atlas->release();
        return nullptr;
    }
    atlas->addTexture(texture, 0);
    return atlas;
}

}  // namespace tovik
