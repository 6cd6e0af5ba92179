/*
 * Builds fonts from a texture cut into equal cells, one character per cell. The property-list form
 * reads the texture name, cell size and first character, and turns the cell size from pixels into
 * points. It then passes the texture, found beside the file, to the file form, which loads it
 * through the texture cache and hands it to the texture form. createFontAtlas numbers the cells
 * row by row from the start character into letter definitions over that one texture, and kerning
 * is always zero.
 */
#include "tovik/2d/FontCharMap.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <new>

#include "tovik/2d/FontAtlas.h"
#include "tovik/2d/SceneContext.h"
#include "tovik/base/Log.h"
#include "tovik/base/Value.h"
#include "tovik/platform/FileUtils.h"
#include "tovik/renderer/Texture2D.h"
#include "tovik/renderer/TextureCache.h"

namespace tovik {

namespace {

Texture2D* loadTexture(const std::string& file) {
    TextureCache* cache = SceneContext::get()->getTextureCache();
    // With no texture cache the texture form receives null and refuses.
    return cache != nullptr ? cache->addImage(file) : nullptr;
}

bool isNumber(const Value& value) {
    const Value::Type type = value.getType();
    return type == Value::Type::INTEGER || type == Value::Type::FLOAT || type == Value::Type::DOUBLE;
}

// A cell size in the file's pixels as points; false when the points don't fit an int (a huge
// size, or a content scale below 1 taking a large one past the range).
bool cellSizeInPoints(const Value& pixels, float scale, int& points) {
    // A 64-pixel cell at content scale 2 is 32 points.
    const double value = std::trunc(static_cast<double>(pixels.asInt()) / static_cast<double>(scale));
    if (!(value >= static_cast<double>(INT_MIN) && value <= static_cast<double>(INT_MAX))) return false;
    points = static_cast<int>(value);
    return true;
}

}  // namespace

FontCharMap* FontCharMap::create(const std::string& plistFile) {
    FileUtils* files = FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(plistFile);
    const size_t slash = path.find_last_of('/');
    // The directory keeps its trailing slash; a bare name gives an empty directory, so the texture
    // name is used as it stands.
    const std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash) + "/";

    const ValueMap dict = files->getValueMapFromFile(path);
    const auto textureName = dict.find("textureFilename");
    const auto width = dict.find("itemWidth");
    const auto height = dict.find("itemHeight");
    const auto first = dict.find("firstChar");
    if (textureName == dict.end() || width == dict.end() || height == dict.end() || first == dict.end() ||
        textureName->second.getType() != Value::Type::STRING || !isNumber(width->second) ||
        !isNumber(height->second) || !isNumber(first->second)) {
        log("Character map %s: needs textureFilename (a string) and itemWidth, itemHeight, firstChar (numbers)",
            plistFile.c_str());
        return nullptr;
    }
    const float scale = SceneContext::get()->getContentScaleFactor();
    int itemWidth = 0;
    int itemHeight = 0;
    if (!cellSizeInPoints(width->second, scale, itemWidth) || !cellSizeInPoints(height->second, scale, itemHeight)) {
        log("Character map %s: a cell of %d x %d pixels is beyond any texture", plistFile.c_str(),
            width->second.asInt(), height->second.asInt());
        return nullptr;
    }
    // The first character is taken with asInt, whatever numeric type the file used.
    return create(directory + textureName->second.asString(), itemWidth, itemHeight, first->second.asInt());
}

FontCharMap* FontCharMap::create(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap) {
    return create(loadTexture(charMapFile), itemWidth, itemHeight, startCharMap);
}

FontCharMap* FontCharMap::create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    // A cell of no size would make every row and column count meaningless.
    if (texture == nullptr || itemWidth <= 0 || itemHeight <= 0) {
        return nullptr;
    }
    auto* font = new (std::nothrow) FontCharMap(texture, itemWidth, itemHeight, startCharMap);
    if (font != nullptr) {
        // The font is returned autoreleased; the atlas built from it retains it.
        font->autorelease();
    }
    return font;
}

int* FontCharMap::getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const {
    outNumLetters = static_cast<int>(text.size());
    if (outNumLetters == 0) {
        return nullptr;
    }
    // Zero-filled: no letter gets extra spacing.
    return new int[static_cast<size_t>(outNumLetters)]();
}

FontAtlas* FontCharMap::createFontAtlas() {
    // A letter's advance is its cell in pixels; a cell too wide for an int there has no advance.
    const double advance = std::trunc(static_cast<double>(_itemWidth) *
                                      static_cast<double>(SceneContext::get()->getContentScaleFactor()));
    if (!(advance >= static_cast<double>(INT_MIN) && advance <= static_cast<double>(INT_MAX))) {
        log("Character map: a cell %d points wide is beyond any texture", _itemWidth);
        return nullptr;
    }
    // Not a TrueType font, so the atlas constructor makes no page; the texture is added as page 0
    // at the end.
    auto* atlas = new (std::nothrow) FontAtlas(*this);
    if (atlas == nullptr) {
        return nullptr;
    }
    const Size size = _texture->getContentSize();
    // Whole cells only: a texture 250 points high with 32-point cells has 7 rows, and the partial
    // remainder is ignored.
    const int rows = static_cast<int>(size.height / _itemHeight);
    const int columns = static_cast<int>(size.width / _itemWidth);
    atlas->setCommonLineHeight(static_cast<float>(_itemHeight));

    FontLetterDefinition definition;
    definition.validDefinition = true;
    definition.width = static_cast<float>(_itemWidth);
    definition.height = static_cast<float>(_itemHeight);
    definition.offsetX = 0;
    definition.offsetY = 0;
    definition.textureID = 0;
    definition.xAdvance = static_cast<int>(advance);

    // Letters are UTF-16 code units: the cells count on from the start character modulo 2^16,
    // whatever int it was given as.
    auto charId = static_cast<uint16_t>(_mapStartChar);
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < columns; ++col) {
            // Row-major numbering: from start 48 with 10 columns, row 1 column 2 is character 60.
            definition.letterChar = charId;
            // Cell corners are in points, the same units as the cell size.
            definition.U = static_cast<float>(_itemWidth * col);
            definition.V = static_cast<float>(_itemHeight * row);
            atlas->addLetterDefinition(definition);
            ++charId;
        }
    }
    // addTexture retains the texture for the atlas.
    atlas->addTexture(_texture, 0);
    return atlas;
}

}  // namespace tovik
