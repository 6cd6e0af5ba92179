/*
 * Keeps one static map from a key string to an atlas and serves every font type through it. A hit
 * is retained and returned. A miss builds the font, asks it for an atlas and stores that atlas,
 * whose creating reference goes to the caller. releaseFontAtlas removes the entry when the
 * caller's reference is the last one. The TTF and FNT getters repeat the lookup that findOrMake
 * does for character maps.
 */
#include "tovik/2d/FontAtlasCache.h"

#include "tovik/2d/FontAtlas.h"
#include "tovik/2d/FontCharMap.h"
#include "tovik/2d/FontFNT.h"
#include "tovik/2d/FontFreeType.h"
#include "tovik/2d/SceneContext.h"
#include "tovik/renderer/Texture2D.h"

#include <cstdio>

namespace tovik {

std::unordered_map<std::string, FontAtlas*> FontAtlasCache::s_atlasMap;

std::string FontAtlasCache::generateFontName(const std::string& fontFileName, int size, GlyphCollection glyphs,
                                             bool useDistanceField) {
    std::string name = fontFileName;
    switch (glyphs) {
        case GlyphCollection::DYNAMIC: name += "_DYNAMIC_"; break;
        case GlyphCollection::NEHE: name += "_NEHE_"; break;
        case GlyphCollection::ASCII: name += "_ASCII_"; break;
        case GlyphCollection::CUSTOM: name += "_CUSTOM_"; break;
    }
    if (useDistanceField) name += "df";
    // For "a.ttf", size 24, DYNAMIC and no distance field the name is "a.ttf_DYNAMIC_24"; with a
    // distance field it is "a.ttf_DYNAMIC_df24".
    return name + std::to_string(size);
}

FontAtlas* FontAtlasCache::getFontAtlasTTF(const _ttfConfig& config) {
    // An outline turns the distance field off.
    const bool useDistanceField = config.distanceFieldEnabled && config.outlineSize <= 0;
    const int fontSize =
        useDistanceField ? static_cast<int>(DistanceFieldFontSize / SceneContext::get()->getContentScaleFactor())
                         : config.fontSize;
    // The key always uses DYNAMIC, so the configured glyph collection doesn't separate atlases;
    // the outline size does.
    const std::string key = generateFontName(config.fontFilePath, fontSize, GlyphCollection::DYNAMIC, useDistanceField) +
                            "_outline_" + std::to_string(config.outlineSize);

    auto it = s_atlasMap.find(key);
    if (it != s_atlasMap.end()) {
        // A hit gives the caller a reference of its own.
        it->second->retain();
        return it->second;
    }
    FontFreeType* font = FontFreeType::create(config.fontFilePath, fontSize, config.glyphs, config.customGlyphs,
                                              useDistanceField, config.outlineSize);
    if (font == nullptr) {
        return nullptr;
    }
    FontAtlas* atlas = font->createFontAtlas();
    if (atlas == nullptr) {
        return nullptr;
    }
    // The map takes no reference; the one from creation belongs to the caller.
    s_atlasMap[key] = atlas;
    return atlas;
}

FontAtlas* FontAtlasCache::getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset) {
    const std::string key = generateFontName(fontFileName, 0, GlyphCollection::CUSTOM, false);
    auto it = s_atlasMap.find(key);
    if (it != s_atlasMap.end()) {
        it->second->retain();
        return it->second;
    }
    FontFNT* font = FontFNT::create(fontFileName, imageOffset);
    if (font == nullptr) {
        return nullptr;
    }
    FontAtlas* atlas = font->createFontAtlas();
    if (atlas == nullptr) {
        return nullptr;
    }
    s_atlasMap[key] = atlas;
    return atlas;
}

template <typename MakeFont>
FontAtlas* FontAtlasCache::findOrMake(const std::string& key, MakeFont makeFont) {
    auto it = s_atlasMap.find(key);
    if (it != s_atlasMap.end()) {
        it->second->retain();
        return it->second;
    }
    Font* font = makeFont();
    if (font == nullptr) {
        return nullptr;
    }
    FontAtlas* atlas = font->createFontAtlas();
    if (atlas == nullptr) {
        return nullptr;
    }
    s_atlasMap[key] = atlas;
    return atlas;
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& plistFile) {
    return findOrMake(generateFontName(plistFile, 0, GlyphCollection::CUSTOM, false),
                      [&]() { return FontCharMap::create(plistFile); });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                               int startCharMap) {
    return findOrMake(generateFontName(charMapFile, 0, GlyphCollection::CUSTOM, false),
                      [&]() { return FontCharMap::create(charMapFile, itemWidth, itemHeight, startCharMap); });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    if (texture == nullptr) {
        return nullptr;
    }
    char name[96];
    std::snprintf(name, sizeof(name), "name:%u_%d_%d_%d", texture->getName(), itemWidth, itemHeight, startCharMap);
    return findOrMake(generateFontName(name, 0, GlyphCollection::CUSTOM, false),
                      [&]() { return FontCharMap::create(texture, itemWidth, itemHeight, startCharMap); });
}

bool FontAtlasCache::releaseFontAtlas(FontAtlas* atlas) {
    if (atlas == nullptr) {
        return false;
    }
    // A linear search by pointer, since the map is keyed by name.
    for (auto it = s_atlasMap.begin(); it != s_atlasMap.end(); ++it) {
        if (it->second == atlas) {
            // A count of 1 means this release is the last, so the entry goes before the atlas can
            // be freed under it.
            if (atlas->getReferenceCount() == 1) {
                s_atlasMap.erase(it);
            }
            atlas->release();
            return true;
        }
    }
    return false;
}

void FontAtlasCache::reloadFontAtlases() {
    for (auto& entry : s_atlasMap) {
        // Each atlas decides for itself which pages need uploading.
        entry.second->reloadTextures();
    }
}

}  // namespace tovik
