/*
 * Computes per-corner colours for a linear gradient layer. The inits store the end colour, both
 * opacities and the direction, then pass the start colour to LayerColor::initWithColor as the node
 * colour at full opacity. That call ends in updateColor, which this class overrides. updateColor
 * first fills every corner with the plain colour, then replaces each corner with a mix of start
 * and end weighted by where that corner lies along the normalised direction. setEndColor and
 * setVector rerun updateColor at once.
 */
#include "tovik/2d/LayerGradient.h"

#include <cmath>
#include <cstdio>
#include <new>

namespace tovik {

LayerGradient* LayerGradient::create() {
    auto* layer = new (std::nothrow) LayerGradient();
    if (layer != nullptr && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end) {
    auto* layer = new (std::nothrow) LayerGradient();
    if (layer != nullptr && layer->initWithColor(start, end)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end, const Vec2& vector) {
    auto* layer = new (std::nothrow) LayerGradient();
    if (layer != nullptr && layer->initWithColor(start, end, vector)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

bool LayerGradient::init() { return initWithColor(Color4B(0, 0, 0, 255), Color4B(0, 0, 0, 255)); }

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end) {
    return initWithColor(start, end, Vec2(0, -1));
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end, const Vec2& vector) {
    // These fields must be set before the base init below, because the updateColor it calls reads
    // them.
    _endColor = Color3B(end.r, end.g, end.b);
    _endOpacity = end.a;
    _startOpacity = start.a;
    _alongVector = vector;
    _compressedInterpolation = true;
    // Sets the node's colour, the start colour, and shades the corners.
    return LayerColor::initWithColor(Color4B(start.r, start.g, start.b, 255));
}

std::string LayerGradient::getDescription() const {
    char text[48];
    std::snprintf(text, sizeof(text), "<LayerGradient | Tag = %d>", _tag);
    return text;
}

void LayerGradient::setEndColor(const Color3B& color) {
    _endColor = color;
    updateColor();
}

void LayerGradient::setVector(const Vec2& vector) {
    _alongVector = vector;
    updateColor();
}

void LayerGradient::updateColor() {
    LayerColor::updateColor();

    // A zero-length direction would divide by zero, so the corners keep the plain colour from the
    // base call.
    const float length = std::sqrt(_alongVector.x * _alongVector.x + _alongVector.y * _alongVector.y);
    if (length == 0) {
        return;
    }
    constexpr float c = 1.4142135f;  // the square root of 2
    Vec2 u(_alongVector.x / length, _alongVector.y / length);
    if (_compressedInterpolation) {
        // This scales u so that |u.x| + |u.y| equals the square root of 2, making the corner
        // shares span exactly 0 to 1. Without it, (0,-1) would give shares of about 0.146 to
        // 0.854, and no corner would reach a full colour.
        const float stretch = c / (std::fabs(u.x) + std::fabs(u.y));
        u = Vec2(u.x * stretch, u.y * stretch);
    }

    // Both alphas are scaled by the displayed opacity; for example, displayed 128 and start
    // opacity 255 give a start alpha of about 0.502.
    const float opacityFactor = _displayedOpacity / 255.0f;
    const Color4F start(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                        opacityFactor * _startOpacity / 255.0f);
    const Color4F end(_endColor.r / 255.0f, _endColor.g / 255.0f, _endColor.b / 255.0f,
                      opacityFactor * _endOpacity / 255.0f);
    // The share of the start colour at each corner: 1 where the direction starts, 0 where it ends.
    auto mix = [&start, &end](float share) {
        // A share of 1 gives the start colour and 0 gives the end colour, with linear steps in
        // between.
        return Color4F(end.r + (start.r - end.r) * share, end.g + (start.g - end.g) * share,
                       end.b + (start.b - end.b) * share, end.a + (start.a - end.a) * share);
    };
    constexpr float twoC = 2.828427f;
    // Tracing the default (0,-1): u becomes (0,-1.414). The bottom corners get (1.414 - 1.414) /
    // 2.828 = 0, the end colour, and the top corners get 1, the start colour.
    _squareColors[0] = mix((c + u.x + u.y) / twoC);  // bottom left
    _squareColors[1] = mix((c - u.x + u.y) / twoC);  // bottom right
    _squareColors[2] = mix((c + u.x - u.y) / twoC);  // top left
    _squareColors[3] = mix((c - u.x - u.y) / twoC);  // top right
}

}  // namespace tovik
