#pragma once
// A grid of equal tiles cut from one texture, drawn with one quad command. A subclass writes
// the tiles' quads into the node's texture atlas (updateAtlasValues); the node only draws the
// first "quads to draw" of them.

#include <cstdint>

#include "tovik/2d/Node.h"
#include "tovik/2d/TextureProtocol.h"
#include "tovik/renderer/QuadCommand.h"

namespace tovik {

class Texture2D;
class TextureAtlas;

class AtlasNode : public Node, public TextureProtocol {
public:
    // Autoreleased, or null when the texture can't be loaded.
    static AtlasNode* create(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender);

    virtual bool initWithTileFile(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender);
    virtual bool initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender);

    // Nothing here: subclasses fill the quads.
    virtual void updateAtlasValues() {}

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;

    // With opacity modifying RGB the colour is premultiplied by the displayed opacity.
    void setColor(const Color3B& color) override;
    const Color3B& getColor() const override;
    void setOpacity(uint8_t opacity) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }

    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    int64_t getQuadsToDraw() const { return _quadsToDraw; }
    void setQuadsToDraw(int64_t quadsToDraw) { _quadsToDraw = quadsToDraw; }
    // Measure the texture in pixels rather than points (the statistics display).
    void setIgnoreContentScaleFactor(bool ignore) { _ignoreContentScaleFactor = ignore; }
    int getItemsPerRow() const { return _itemsPerRow; }
    int getItemsPerColumn() const { return _itemsPerColumn; }

protected:
    AtlasNode() = default;
    ~AtlasNode() override;

    void calculateMaxItems();
    void updateBlendFunc();

    int _itemsPerRow = 0;
    int _itemsPerColumn = 0;
    int _itemWidth = 0;
    int _itemHeight = 0;
    Color3B _colorUnmodified = Color3B::WHITE;
    TextureAtlas* _textureAtlas = nullptr;
    bool _isOpacityModifyRGB = false;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    int64_t _quadsToDraw = 0;
    bool _ignoreContentScaleFactor = false;
    QuadCommand _quadCommand;
};

}  // namespace tovik
