/*
 * Draws a byte string as fixed-size cells cut from a character-map texture, one quad per byte.
 * Each create overload leads to initWithString, which sizes the atlas for the string, keeps the
 * start character and calls setString. setString grows the atlas if needed, writes the quads
 * through updateAtlasValues, then sets the content size and the number of quads to draw.
 * updateColor only repaints the vertex colours of quads already written.
 */
#include "tovik/2d/LabelAtlas.h"

#include <algorithm>
#include <new>

#include "tovik/2d/SceneContext.h"
#include "tovik/renderer/Texture2D.h"
#include "tovik/renderer/TextureAtlas.h"
#include "tovik/renderer/TextureCache.h"

namespace tovik {

LabelAtlas* LabelAtlas::create() {
    auto* label = new (std::nothrow) LabelAtlas();
    if (label != nullptr) {
        label->autorelease();
    }
    return label;
}

LabelAtlas* LabelAtlas::create(const std::string& string, const std::string& charMapFile, int itemWidth,
                               int itemHeight, int startCharMap) {
    // A missing cache or an image that can't be loaded gives a null texture, which the
    // texture-taking overload then handles.
    TextureCache* cache = SceneContext::get()->getTextureCache();
    Texture2D* texture = cache != nullptr ? cache->addImage(charMapFile) : nullptr;
    return create(string, texture, itemWidth, itemHeight, startCharMap);
}

LabelAtlas* LabelAtlas::create(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight,
                               int startCharMap) {
    auto* label = new (std::nothrow) LabelAtlas();
    if (label != nullptr && label->initWithString(string, texture, itemWidth, itemHeight, startCharMap)) {
        label->autorelease();
        return label;
    }
    // A label whose init failed was never autoreleased, so it is deleted here; deleting null does
    // nothing.
    delete label;
    return nullptr;
}

bool LabelAtlas::initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight,
                                int startCharMap) {
    if (!initWithTexture(texture, itemWidth, itemHeight, static_cast<int>(string.size()))) {
        return false;
    }
    // Stored as an unsigned char, so a start value above 255 wraps, e.g. 256 becomes 0.
    _mapStartChar = static_cast<unsigned char>(startCharMap);
    setString(string);
    return true;
}

void LabelAtlas::setString(const std::string& label) {
    if (_textureAtlas == nullptr) {
        return;
    }
    const auto length = static_cast<int64_t>(label.size());
    // Capacity grows only when the string outgrows both the quads in use and the capacity.
    if (length > _textureAtlas->getTotalQuads() && length > _textureAtlas->getCapacity()) {
        _textureAtlas->resizeCapacity(length);
    }
    _string = label;
    updateAtlasValues();
    setContentSize(Size(static_cast<float>(length * _itemWidth), static_cast<float>(_itemHeight)));
    _quadsToDraw = length;
}

void LabelAtlas::updateAtlasValues() {
    if (_itemsPerRow == 0 || _textureAtlas == nullptr) {
        return;
    }
    Texture2D* texture = _textureAtlas->getTexture();
    if (texture == nullptr || texture->getPixelsWide() <= 0 || texture->getPixelsHigh() <= 0) {
        return;
    }
    const auto length = static_cast<int64_t>(_string.size());
    if (length > _textureAtlas->getCapacity()) {
        return;  // the atlas couldn't grow: nothing to write into
    }
    // Cell sizes are in points and texture coordinates need pixels: a 16-point cell at scale
    // factor 2 spans 32 pixels.
    const float scale = _ignoreContentScaleFactor ? 1.0f : SceneContext::get()->getContentScaleFactor();
    const float itemWidthInPixels = _itemWidth * scale;
    const float itemHeightInPixels = _itemHeight * scale;
    const float textureWide = static_cast<float>(texture->getPixelsWide());
    const float textureHigh = static_cast<float>(texture->getPixelsHigh());
    const Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);

    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    for (int64_t i = 0; i < length; ++i) {
        // The byte minus the start character wraps in unsigned char, giving the cell index. For
        // example, with 10 cells per row and index 23: row 2, column 3, and on a 320-pixel-wide
        // texture with 32-pixel cells, left = 3*32/320 = 0.3 and right = 0.4.
        const auto a = static_cast<unsigned char>(static_cast<unsigned char>(_string[static_cast<size_t>(i)]) -
                                                  _mapStartChar);
        const int row = a / _itemsPerRow;
        const int column = a % _itemsPerRow;
        const float left = column * itemWidthInPixels / textureWide;
        const float right = left + itemWidthInPixels / textureWide;
        const float top = row * itemHeightInPixels / textureHigh;
        const float bottom = top + itemHeightInPixels / textureHigh;

        V3F_C4B_T2F_Quad& quad = quads[i];
        quad.tl.texCoords = {left, top};
        quad.tr.texCoords = {right, top};
        quad.bl.texCoords = {left, bottom};
        quad.br.texCoords = {right, bottom};
        // Vertices stay in points, laid left to right from the origin, with y = 0 at the bottom
        // and the item height at the top.
        const float x = static_cast<float>(i * _itemWidth);
        quad.bl.vertices = Vec3(x, 0, 0);
        quad.br.vertices = Vec3(x + _itemWidth, 0, 0);
        quad.tl.vertices = Vec3(x, static_cast<float>(_itemHeight), 0);
        quad.tr.vertices = Vec3(x + _itemWidth, static_cast<float>(_itemHeight), 0);
        quad.tl.colors = quad.tr.colors = quad.bl.colors = quad.br.colors = color;
    }
    // The atlas's quad total only grows, so after a shorter string the leftover quads stay in the
    // atlas.
    if (length > 0) {
        const int64_t total = _textureAtlas->getTotalQuads();
        if (length > total) {
            _textureAtlas->increaseTotalQuadsWith(length - total);
        }
    }
}

void LabelAtlas::updateColor() {
    if (_textureAtlas == nullptr) {
        return;
    }
    const Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    // Capped by both counts so that no quad beyond the string or beyond the atlas's total is
    // touched.
    const int64_t count = std::min(static_cast<int64_t>(_string.size()), _textureAtlas->getTotalQuads());
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    for (int64_t i = 0; i < count; ++i) {
        quads[i].tl.colors = quads[i].tr.colors = quads[i].bl.colors = quads[i].br.colors = color;
    }
}

std::string LabelAtlas::getDescription() const {
    return "<LabelAtlas | Tag = " + std::to_string(_tag) + ", Label = '" + _string + "'>";
}

}  // namespace tovik
