#pragma once
// A layer that fills its rectangle with one colour (one colour per corner, so kinds can shade
// it) through a custom render command and the position-colour program.
//
// Visiting only records: draw computes the four corners in world space and queues the command;
// the renderer later runs onDraw, which feeds those corners and their colours straight to the
// GL as one triangle strip. The node's displayed colour and opacity give the corner colours,
// rebuilt by updateColor whenever either changes.

#include <string>

#include "tovik/2d/BlendProtocol.h"
#include "tovik/2d/Layer.h"
#include "tovik/math/Color4B.h"
#include "tovik/math/Color4F.h"
#include "tovik/math/Vec3.h"
#include "tovik/renderer/CustomCommand.h"

namespace tovik {

class LayerColor : public Layer, public BlendProtocol {
public:
    // Transparent black, the window's size.
    static LayerColor* create();
    // The window's size.
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);

    bool init() override;
    bool initWithColor(const Color4B& color);
    // Colour and opacity from the colour, straight-alpha blending, content size width x height,
    // the position-colour program that takes world-space vertices.
    bool initWithColor(const Color4B& color, float width, float height);

    // "<LayerColor | Tag = %d>".
    std::string getDescription() const override;
    // Also moves the corners.
    void setContentSize(const Size& size) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;

    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // Bottom-left, bottom-right, top-left, top-right, in the layer's space.
    const Vec2* getSquareVertices() const { return _squareVertices; }
    // The colours of those corners, 0 to 1 per channel.
    const Color4F* getSquareColors() const { return _squareColors; }

protected:
    LayerColor();

    // Every corner takes the displayed colour and opacity.
    void updateColor() override;
    // Run by the renderer at the command's place in the frame.
    void onDraw(const Mat4& transform, uint32_t flags);

    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    Vec2 _squareVertices[4];
    Color4F _squareColors[4];
    CustomCommand _customCommand;
    // The corners after the model-view matrix, computed while visiting.
    Vec3 _noMVPVertices[4];

private:
    // What draw hands to onDraw; the command's callback is bound once and reads them.
    Mat4 _drawTransform;
    uint32_t _drawFlags = 0;
    Renderer* _drawRenderer = nullptr;
};

}  // namespace tovik
