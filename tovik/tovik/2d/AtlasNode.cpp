/*
 * A tile-grid node is built from a texture loaded through the scene's texture cache. The setup
 * checks the tile sizes and creates a texture atlas with room for the requested tiles. It also
 * sets the blend function and opacity mode from the texture's premultiplied alpha, then counts how
 * many tiles fit. Drawing submits the first quads of that atlas as one command. The caller's
 * colour is kept apart from the colour given to the base node, because the latter may be scaled by
 * opacity.
 */
#include "tovik/2d/AtlasNode.h"

#include <algorithm>
#include <new>

#include "tovik/2d/SceneContext.h"
#include "tovik/renderer/GLProgram.h"
#include "tovik/renderer/GLProgramState.h"
#include "tovik/renderer/Renderer.h"
#include "tovik/renderer/Texture2D.h"
#include "tovik/renderer/TextureAtlas.h"
#include "tovik/renderer/TextureCache.h"

namespace tovik {

AtlasNode* AtlasNode::create(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender) {
    auto* node = new (std::nothrow) AtlasNode();
    if (node != nullptr && node->initWithTileFile(tile, tileWidth, tileHeight, itemsToRender)) {
        node->autorelease();
        return node;
    }
    // Deleting null does nothing, so this covers both a failed allocation and a failed init.
    delete node;
    return nullptr;
}

AtlasNode::~AtlasNode() {
    if (_textureAtlas != nullptr) {
        _textureAtlas->release();
    }
}

bool AtlasNode::initWithTileFile(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender) {
    TextureCache* cache = SceneContext::get()->getTextureCache();
    // Without a texture cache there is no texture, and init fails.
    Texture2D* texture = cache != nullptr ? cache->addImage(tile) : nullptr;
    return texture != nullptr && initWithTexture(texture, tileWidth, tileHeight, itemsToRender);
}

bool AtlasNode::initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender) {
    // A tile of no size can't be cut from anything.
    if (texture == nullptr || tileWidth <= 0 || tileHeight <= 0 || itemsToRender < 0) {
        return false;
    }
    _itemWidth = tileWidth;
    _itemHeight = tileHeight;
    _colorUnmodified = Color3B::WHITE;
    _isOpacityModifyRGB = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;

    auto* atlas = new (std::nothrow) TextureAtlas();
    // The atlas capacity is the requested tile count; on failure the new atlas is released and any
    // earlier one stays in place.
    if (atlas == nullptr || !atlas->initWithTexture(texture, itemsToRender)) {
        if (atlas != nullptr) {
            atlas->release();
        }
        return false;
    }
    // The old atlas is swapped out only once the new one is ready.
    if (_textureAtlas != nullptr) {
        _textureAtlas->release();
    }
    _textureAtlas = atlas;
    // This only switches to non-premultiplied blending, so the premultiplied default set above
    // stands for premultiplied textures.
    updateBlendFunc();
    _isOpacityModifyRGB = texture->hasPremultipliedAlpha();
    // This must follow storing the atlas, since getTexture reads the texture from it.
    calculateMaxItems();
    _quadsToDraw = itemsToRender;
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    return true;
}

void AtlasNode::calculateMaxItems() {
    Texture2D* texture = getTexture();
    if (texture == nullptr) {
        return;
    }
    Size size = texture->getContentSize();
    // In pixels a texture of 256 points at content scale 2 measures 512.
    if (_ignoreContentScaleFactor) {
        size = Size(static_cast<float>(texture->getPixelsWide()), static_cast<float>(texture->getPixelsHigh()));
    }
    // Division truncates: a 100-wide texture with 32-wide tiles gives 3 per row. Init rejects
    // non-positive tile sizes, and without an atlas this method returns early.
    _itemsPerColumn = static_cast<int>(size.height / _itemHeight);
    _itemsPerRow = static_cast<int>(size.width / _itemWidth);
}

void AtlasNode::updateBlendFunc() {
    Texture2D* texture = getTexture();
    // Otherwise the current blend function is kept.
    if (texture == nullptr || !texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    }
}

void AtlasNode::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/) {
    if (renderer == nullptr || _textureAtlas == nullptr || _quadsToDraw <= 0) {
        return;
    }
    Texture2D* texture = getTexture();
    // Never more quads than the atlas holds, whatever a subclass asked for.
    const int64_t count = std::min(_quadsToDraw, _textureAtlas->getCapacity());
    // Texture name 0 is used when the atlas has no texture.
    _quadCommand.init(_globalZOrder, texture != nullptr ? texture->getName() : 0, getGLProgramState(), _blendFunc,
                      _textureAtlas->getQuads(), count, transform);
    // The command is a member that is reinitialised on each draw, so the renderer gets this node's
    // storage rather than a temporary.
    renderer->addCommand(&_quadCommand, this);
}

// Node's colour may hold the opacity-scaled value, so the caller's colour comes from
// _colorUnmodified.
const Color3B& AtlasNode::getColor() const { return _isOpacityModifyRGB ? _colorUnmodified : Node::getColor(); }

void AtlasNode::setColor(const Color3B& color) {
    _colorUnmodified = color;
    Color3B shown = color;
    if (_isOpacityModifyRGB) {
        // Integer scaling: red 200 at displayed opacity 128 gives 200*128/255 = 100.
        shown.r = static_cast<uint8_t>(color.r * _displayedOpacity / 255);
        shown.g = static_cast<uint8_t>(color.g * _displayedOpacity / 255);
        shown.b = static_cast<uint8_t>(color.b * _displayedOpacity / 255);
    }
    Node::setColor(shown);
}

void AtlasNode::setOpacity(uint8_t opacity) {
    Node::setOpacity(opacity);
    if (_isOpacityModifyRGB) {
        // The premultiplied colour depends on opacity, so it is rebuilt from the kept unmodified
        // colour.
        setColor(_colorUnmodified);
    }
}

void AtlasNode::setOpacityModifyRGB(bool value) {
    // The colour is read under the old mode, then set again under the new one, so the caller's
    // colour survives the switch.
    const Color3B color = getColor();
    _isOpacityModifyRGB = value;
    setColor(color);
}

Texture2D* AtlasNode::getTexture() const { return _textureAtlas != nullptr ? _textureAtlas->getTexture() : nullptr; }

void AtlasNode::setTexture(Texture2D* texture) {
    if (_textureAtlas == nullptr) {
        // Without an atlas there is nowhere to store the texture, so the call does nothing.
        return;
    }
    _textureAtlas->setTexture(texture);
    updateBlendFunc();
    // A null texture turns opacity-modify-RGB off.
    _isOpacityModifyRGB = texture != nullptr && texture->hasPremultipliedAlpha();
}

}  // namespace tovik
