#pragma once
// A colour layer shaded from a start colour to an end colour along a direction.
//
// The start colour is the node's colour (so it cascades like any node colour) with its own
// start opacity; the end colour and opacity are the layer's. Both opacities are further scaled
// by the node's displayed opacity. The corner colours are rebuilt whenever any of these or the
// direction changes.

#include <string>

#include "tovik/2d/LayerColor.h"
#include "tovik/math/Color3B.h"

namespace tovik {

class LayerGradient : public LayerColor {
public:
    // Opaque black to opaque black, downward.
    static LayerGradient* create();
    static LayerGradient* create(const Color4B& start, const Color4B& end);
    static LayerGradient* create(const Color4B& start, const Color4B& end, const Vec2& vector);

    bool init() override;
    // Downward: the top edge has the start colour and the bottom edge the end colour.
    bool initWithColor(const Color4B& start, const Color4B& end);
    // The window's size; the direction goes from the start colour to the end colour.
    bool initWithColor(const Color4B& start, const Color4B& end, const Vec2& vector);

    // "<LayerGradient | Tag = %d>".
    std::string getDescription() const override;

    // The node's colour.
    void setStartColor(const Color3B& color) { setColor(color); }
    const Color3B& getStartColor() const { return _realColor; }
    void setEndColor(const Color3B& color);
    const Color3B& getEndColor() const { return _endColor; }
    uint8_t getStartOpacity() const { return _startOpacity; }
    uint8_t getEndOpacity() const { return _endOpacity; }
    void setVector(const Vec2& vector);
    const Vec2& getVector() const { return _alongVector; }

protected:
    LayerGradient() = default;

    // The plain colour, then the corners shaded along the direction; a zero direction leaves
    // the plain colour.
    void updateColor() override;

    Color3B _endColor = Color3B::BLACK;
    uint8_t _startOpacity = 255;
    uint8_t _endOpacity = 255;
    Vec2 _alongVector = Vec2(0, -1);
    // Stretches the gradient so that a diagonal direction reaches the full colours at the
    // corners.
    bool _compressedInterpolation = true;
};

}  // namespace tovik
