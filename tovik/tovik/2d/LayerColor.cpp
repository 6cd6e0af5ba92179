/*
 * Builds and draws a single-colour rectangle layer. The factories allocate a layer and initialise
 * it. initWithColor sets the colour, opacity, corners and program, and setContentSize moves the
 * corners to span the content size. Each visit, draw stores the transform and renderer, queues the
 * custom command and transforms the four corners into _noMVPVertices. When the renderer later runs
 * the command, the callback bound in the constructor calls onDraw with the stored values, which
 * sends those vertices and _squareColors to the GL as one strip.
 */
#include "tovik/2d/LayerColor.h"

#include <GLES2/gl2.h>

#include <cstdio>
#include <new>

#include "tovik/2d/SceneContext.h"
#include "tovik/math/Vec4.h"
#include "tovik/renderer/GLProgram.h"
#include "tovik/renderer/GLProgramState.h"
#include "tovik/renderer/GLStateCache.h"
#include "tovik/renderer/Renderer.h"

namespace tovik {

LayerColor::LayerColor() {
    // Bound once: a callback that captures only the layer needs no allocation, so recording
    // the command each frame allocates nothing.
    _customCommand.func = [this]() { onDraw(_drawTransform, _drawFlags); };
}

// Returns null when allocation or init fails; a failed init deletes the half-built layer, and
// deleting null does nothing.
LayerColor* LayerColor::create() {
    auto* layer = new (std::nothrow) LayerColor();
    if (layer != nullptr && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

// Returns null only when allocation fails.
LayerColor* LayerColor::create(const Color4B& color) {
    auto* layer = new (std::nothrow) LayerColor();
    if (layer != nullptr) {
        layer->initWithColor(color);
        layer->autorelease();
    }
    return layer;
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    auto* layer = new (std::nothrow) LayerColor();
    if (layer != nullptr) {
        layer->initWithColor(color, width, height);
        layer->autorelease();
    }
    return layer;
}

// The scene context supplies the window size, and the colour is transparent black.
bool LayerColor::init() {
    const Size& winSize = SceneContext::get()->getWinSize();
    return initWithColor(Color4B(0, 0, 0, 0), winSize.width, winSize.height);
}

bool LayerColor::initWithColor(const Color4B& color) {
    const Size& winSize = SceneContext::get()->getWinSize();
    return initWithColor(color, winSize.width, winSize.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    if (!Layer::init()) {
        return false;
    }
    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    // Real and displayed values both start from the argument, so the layer shows this colour
    // before any cascade changes the displayed values.
    _displayedColor.r = _realColor.r = color.r;
    _displayedColor.g = _realColor.g = color.g;
    _displayedColor.b = _realColor.b = color.b;
    _displayedOpacity = _realOpacity = color.a;
    // Corner 0 stays at the origin; setContentSize below moves corners 1 to 3 out to the width and
    // height.
    for (Vec2& vertex : _squareVertices) {
        vertex = Vec2::ZERO;
    }
    updateColor();
    setContentSize(Size(width, height));
    // draw already multiplies the corners by the transform, which is why the program chosen here
    // is the no-MVP position-colour one.
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
    return true;
}

std::string LayerColor::getDescription() const {
    char text[48];
    // snprintf truncates to 47 characters plus the terminator, so a long tag cannot overrun the
    // buffer.
    std::snprintf(text, sizeof(text), "<LayerColor | Tag = %d>", _tag);
    return text;
}

// Corners are bottom-left, bottom-right, top-left, top-right, the order a triangle strip needs;
// for example, 100x50 gives (0,0), (100,0), (0,50), (100,50).
void LayerColor::setContentSize(const Size& size) {
    _squareVertices[1].x = size.width;
    _squareVertices[2].y = size.height;
    _squareVertices[3].x = size.width;
    _squareVertices[3].y = size.height;
    Layer::setContentSize(size);
}

void LayerColor::updateColor() {
    // Channels from 0 to 255 map to 0 to 1; for example, opacity 128 gives alpha of about 0.502.
    const Color4F color(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                        _displayedOpacity / 255.0f);
    for (Color4F& corner : _squareColors) {
        corner = color;
    }
}

void LayerColor::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // These are stored for the command's callback, which runs only after this method returns.
    _drawTransform = transform;
    _drawFlags = flags;
    _drawRenderer = renderer;
    // The command is re-initialised on every visit so that it sorts by the current global z order.
    _customCommand.init(_globalZOrder);
    if (renderer != nullptr) {
        renderer->addCommand(&_customCommand, this);
    }
    // Computed now and drawn later: the renderer runs the command after the whole visit.
    for (int i = 0; i < 4; ++i) {
        Vec4 corner;
        transform.transformVector(Vec4(_squareVertices[i].x, _squareVertices[i].y, _positionZ, 1), &corner);
        // For an affine transform w is 1, so the division leaves x, y and z as they are.
        _noMVPVertices[i] = Vec3(corner.x / corner.w, corner.y / corner.w, corner.z / corner.w);
    }
}

void LayerColor::onDraw(const Mat4& transform, uint32_t /*flags*/) {
    GLProgram* program = getGLProgram();
    // Without a program nothing is drawn and no stats are counted.
    if (program == nullptr) {
        return;
    }
    program->use();
    program->setUniformsForBuiltins(transform);

    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_COLOR);
    // The GL reads these member arrays during glDrawArrays below, so they must hold this frame's
    // values at that point.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, _noMVPVertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, _squareColors);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    // Four vertices in a strip make two triangles, 0-1-2 and 1-2-3, which together fill the
    // rectangle.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    // This is the renderer stored by the latest draw; one batch and four vertices are counted.
    if (_drawRenderer != nullptr) {
        _drawRenderer->addDrawnBatches(1);
        _drawRenderer->addDrawnVertices(4);
    }
}

}  // namespace tovik
