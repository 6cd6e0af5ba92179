#pragma once
// Shares font atlases between labels, keyed by the font file and its settings. Every successful
// get hands the caller one reference to the atlas, given back with releaseFontAtlas; the map
// itself holds none, so an atlas leaves it when its last user releases it.

#include <string>
#include <unordered_map>

#include "tovik/2d/Font.h"
#include "tovik/2d/TTFConfig.h"
#include "tovik/math/Vec2.h"

namespace tovik {

class FontAtlas;
class Font;
class Texture2D;

class FontAtlasCache {
public:
    // The size distance-field atlases are rasterised at, in points.
    static constexpr int DistanceFieldFontSize = 50;

    static FontAtlas* getFontAtlasTTF(const _ttfConfig& config);
    // The image offset is not part of the key: the first atlas made for a file is shared.
    static FontAtlas* getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset = Vec2::ZERO);
    // Character maps are keyed by their file alone: cell sizes and start character are not part
    // of the key. The texture form is keyed by the texture's GL name and the three numbers.
    static FontAtlas* getFontAtlasCharMap(const std::string& plistFile);
    static FontAtlas* getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                          int startCharMap);
    static FontAtlas* getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    // False for null or an atlas not in the cache.
    static bool releaseFontAtlas(FontAtlas* atlas);
    // After a change of GL context: every cached atlas uploads its pages again.
    static void reloadFontAtlases();

    static std::string generateFontName(const std::string& fontFileName, int size, GlyphCollection glyphs,
                                        bool useDistanceField);

private:
    // The cached atlas under `key` (retained for the caller), or a new one from `makeFont`.
    template <typename MakeFont>
    static FontAtlas* findOrMake(const std::string& key, MakeFont makeFont);

    static std::unordered_map<std::string, FontAtlas*> s_atlasMap;
};

}  // namespace tovik
