#include "tovik/2d/Sprite.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif
#include <utility>
#include <new>

#include "tovik/2d/Animation.h"
#include "tovik/2d/AnimationCache.h"
#include "tovik/2d/SpriteFrame.h"
#include "tovik/2d/SpriteBatchNode.h"
#include "tovik/2d/SpriteFrameCache.h"
#include "tovik/2d/SceneContext.h"
#include "tovik/base/Log.h"
#include "tovik/platform/Image.h"
#include "tovik/renderer/GLProgram.h"
#include "tovik/renderer/GLProgramState.h"
#include "tovik/renderer/Renderer.h"
#include "tovik/renderer/Texture2D.h"
#include "tovik/renderer/TextureAtlas.h"
#include "tovik/renderer/TextureCache.h"

namespace tovik {

const char* const Sprite::WHITE_TEXTURE_KEY = "/tk_2x2_white_image";

namespace {

float contentScaleFactor() {
    const float scale = SceneContext::get()->getContentScaleFactor();
    return scale > 0 ? scale : 1.0f;
}

Rect toPixels(const Rect& rect) {
    const float scale = contentScaleFactor();
    return Rect(rect.origin.x * scale, rect.origin.y * scale, rect.size.width * scale, rect.size.height * scale);
}

Texture2D* whiteTexture() {
    TextureCache* cache = SceneContext::get()->getTextureCache();
    if (cache == nullptr) {
        return nullptr;
    }
    Texture2D* texture = cache->getTextureForKey(Sprite::WHITE_TEXTURE_KEY);
    if (texture != nullptr) {
        return texture;
    }
    unsigned char pixels[16];
    for (unsigned char& byte : pixels) {
        byte = 0xFF;
    }
    auto* image = new (std::nothrow) Image();
    if (image == nullptr) {
        return nullptr;
    }
    if (image->initWithRawData(pixels, sizeof(pixels), 2, 2, 8)) {
        texture = cache->addImage(image, Sprite::WHITE_TEXTURE_KEY);
    }
    image->release();
    return texture;
}

}  // namespace

// A sprite allocated and given to `init`; null, after deleting it, when init fails.
#define TOVIK_SPRITE_CREATE(initCall)                  \
    auto* sprite = new (std::nothrow) Sprite();        \
    if (sprite != nullptr && sprite->initCall) {       \
        sprite->autorelease();                         \
        return sprite;                                 \
    }                                                  \
    delete sprite;                                     \
    return nullptr;

Sprite* Sprite::create() { TOVIK_SPRITE_CREATE(init()) }
Sprite* Sprite::create(const std::string& filename) { TOVIK_SPRITE_CREATE(initWithFile(filename)) }
Sprite* Sprite::create(const std::string& filename, const Rect& rect) {
    TOVIK_SPRITE_CREATE(initWithFile(filename, rect))
}
Sprite* Sprite::createWithTexture(Texture2D* texture) { TOVIK_SPRITE_CREATE(initWithTexture(texture)) }
Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    TOVIK_SPRITE_CREATE(initWithTexture(texture, rect, rotated))
}
Sprite* Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame) {
    if (spriteFrame == nullptr) {
        return nullptr;
    }
    TOVIK_SPRITE_CREATE(initWithSpriteFrame(spriteFrame))
}

#undef TOVIK_SPRITE_CREATE

Sprite* Sprite::createWithSpriteFrameName(const std::string& spriteFrameName) {
    return createWithSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName));
}

Sprite::~Sprite() {
    if (_batchNode != nullptr) {
        _batchNode->forgetSprite(this);
    }
    delete _transformToBatch;
    if (_texture != nullptr) {
        _texture->release();
    }
}

bool Sprite::init() { return initWithTexture(nullptr, Rect::ZERO); }

bool Sprite::initWithTexture(Texture2D* texture) {
    Rect rect;
    if (texture != nullptr) {
        rect.size = texture->getContentSize();
    }
    return initWithTexture(texture, rect);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) { return initWithTexture(texture, rect, false); }

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    // A sprite its batch draws stays in it (it leaves only by being removed); a batch given by
    // hand is let go of.
    const bool drawnByBatch = _drawnByBatchTree;
    const bool result = Node::init();
    if (result) {
        if (_batchNode != nullptr && !drawnByBatch) {
            setBatchNode(nullptr);
        }
        _recursiveDirty = false;
        setDirty(false);
        _opacityModifyRGB = true;
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        _flippedX = false;
        _flippedY = false;
        setAnchorPoint(Vec2(0.5f, 0.5f));
        _offsetPosition = Vec2::ZERO;
        _quad = V3F_C4B_T2F_Quad();
        const Color4B white(255, 255, 255, 255);
        _quad.bl.colors = white;
        _quad.br.colors = white;
        _quad.tl.colors = white;
        _quad.tr.colors = white;
        _worldQuadDirty = true;
        setGLProgramState(
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
        setTexture(texture);
        setTextureRect(rect, rotated, rect.size);
        if (!drawnByBatch) {
            setBatchNode(nullptr);
        }
    }
    _recursiveDirty = true;
    setDirty(true);
    return result;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame) {
    if (spriteFrame == nullptr) {
        return false;
    }
    const bool result = initWithTexture(spriteFrame->getTexture(), spriteFrame->getRect());
    setSpriteFrame(spriteFrame);
    return result;
}

bool Sprite::initWithSpriteFrameName(const std::string& spriteFrameName) {
    return initWithSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName));
}

bool Sprite::initWithFile(const std::string& filename) {
    TextureCache* cache = SceneContext::get()->getTextureCache();
    Texture2D* texture = cache != nullptr ? cache->addImage(filename) : nullptr;
    if (texture == nullptr) {
        return false;
    }
    return initWithTexture(texture, Rect(0, 0, texture->getContentSize().width, texture->getContentSize().height));
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect) {
    TextureCache* cache = SceneContext::get()->getTextureCache();
    Texture2D* texture = cache != nullptr ? cache->addImage(filename) : nullptr;
    if (texture == nullptr) {
        return false;
    }
    return initWithTexture(texture, rect);
}

std::string Sprite::getDescription() const {
    GLuint name = 0;
    if (_batchNode != nullptr && _textureAtlas != nullptr && _textureAtlas->getTexture() != nullptr) {
        name = _textureAtlas->getTexture()->getName();
    } else if (_texture != nullptr) {
        name = _texture->getName();
    }
    char text[96];
    std::snprintf(text, sizeof(text), "<Sprite | Tag = %d, TextureID = %d>", _tag, static_cast<int>(name));
    return text;
}

// ---- Texture and rectangle ----

void Sprite::setTexture(Texture2D* texture) {
    if (texture == nullptr) {
        texture = whiteTexture();
    }
    if (_batchNode != nullptr || texture == _texture) {
        return;
    }
    if (texture != nullptr) {
        texture->retain();
    }
    if (_texture != nullptr) {
        _texture->release();
    }
    _texture = texture;
    updateBlendFunc();
}

void Sprite::setTexture(const std::string& filename) {
    TextureCache* cache = SceneContext::get()->getTextureCache();
    Texture2D* texture = cache != nullptr ? cache->addImage(filename) : nullptr;
    setTexture(texture);
    // An unreadable file leaves the white texture, shown over an empty rectangle.
    const Size size = texture != nullptr ? texture->getContentSize() : Size::ZERO;
    setTextureRect(Rect(0, 0, size.width, size.height));
}

void Sprite::updateBlendFunc() {
    if (_texture != nullptr && _texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    } else {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }
}

void Sprite::setTextureRect(const Rect& rect) { setTextureRect(rect, false, rect.size); }

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    _rectRotated = rotated;
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    setTextureCoords(rect);

    Vec2 relativeOffset = _unflippedOffsetPositionFromCenter;
    if (_flippedX) {
        relativeOffset.x = -relativeOffset.x;
    }
    if (_flippedY) {
        relativeOffset.y = -relativeOffset.y;
    }
    const Size& content = getContentSize();
    _offsetPosition.x = relativeOffset.x + (content.width - _rect.size.width) / 2;
    _offsetPosition.y = relativeOffset.y + (content.height - _rect.size.height) / 2;

    if (_batchNode != nullptr) {
        setDirty(true);
        return;
    }
    const float x1 = _offsetPosition.x;
    const float y1 = _offsetPosition.y;
    const float x2 = x1 + _rect.size.width;
    const float y2 = y1 + _rect.size.height;
    _quad.bl.vertices = Vec3(x1, y1, 0);
    _quad.br.vertices = Vec3(x2, y1, 0);
    _quad.tl.vertices = Vec3(x1, y2, 0);
    _quad.tr.vertices = Vec3(x2, y2, 0);
    _worldQuadDirty = true;
}

void Sprite::setTextureCoords(const Rect& rectInPoints) {
    const Rect rect = toPixels(rectInPoints);
    Texture2D* texture = _batchNode != nullptr && _textureAtlas != nullptr ? _textureAtlas->getTexture() : _texture;
    if (texture == nullptr || texture->getPixelsWide() <= 0 || texture->getPixelsHigh() <= 0) {
        return;
    }
    const float width = static_cast<float>(texture->getPixelsWide());
    const float height = static_cast<float>(texture->getPixelsHigh());

    if (_rectRotated) {
        // Stored turned by 90 degrees: the image's width runs along the texture's v axis.
        float left = rect.origin.x / width;
        float right = (rect.origin.x + rect.size.height) / width;
        float top = rect.origin.y / height;
        float bottom = (rect.origin.y + rect.size.width) / height;
        if (_flippedX) {
            std::swap(top, bottom);
        }
        if (_flippedY) {
            std::swap(left, right);
        }
        _quad.bl.texCoords = {left, top};
        _quad.br.texCoords = {left, bottom};
        _quad.tl.texCoords = {right, top};
        _quad.tr.texCoords = {right, bottom};
    } else {
        float left = rect.origin.x / width;
        float right = (rect.origin.x + rect.size.width) / width;
        float top = rect.origin.y / height;
        float bottom = (rect.origin.y + rect.size.height) / height;
        if (_flippedX) {
            std::swap(left, right);
        }
        if (_flippedY) {
            std::swap(top, bottom);
        }
        _quad.bl.texCoords = {left, bottom};
        _quad.br.texCoords = {right, bottom};
        _quad.tl.texCoords = {left, top};
        _quad.tr.texCoords = {right, top};
    }
    _worldQuadDirty = true;
}

// ---- Frames ----

void Sprite::setSpriteFrame(const std::string& spriteFrameName) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (frame != nullptr) {
        setSpriteFrame(frame);
    }
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (frame == nullptr) {
        return;
    }
    _unflippedOffsetPositionFromCenter = frame->getOffset();
    Texture2D* texture = frame->getTexture();
    if (texture != _texture) {
        setTexture(texture);
    }
    _rectRotated = frame->isRotated();
    setTextureRect(frame->getRect(), _rectRotated, frame->getOriginalSize());
}

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    if (frame == nullptr) {
        return false;
    }
    Texture2D* texture = frame->getTexture();
    return frame->getRect().equals(_rect) && texture != nullptr && _texture != nullptr &&
           texture->getName() == _texture->getName() && frame->getOffset().equals(_unflippedOffsetPositionFromCenter);
}

SpriteFrame* Sprite::getSpriteFrame() const {
    const float scale = contentScaleFactor();
    const Size& content = getContentSize();
    return SpriteFrame::createWithTexture(
        _texture, toPixels(_rect), _rectRotated,
        Vec2(_unflippedOffsetPositionFromCenter.x * scale, _unflippedOffsetPositionFromCenter.y * scale),
        Size(content.width * scale, content.height * scale));
}

void Sprite::setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex) {
    Animation* animation = AnimationCache::getInstance()->getAnimation(animationName);
    if (animation == nullptr) {
        return;
    }
    AnimationFrame* frame = animation->getFrames().at(frameIndex);
    if (frame != nullptr) {
        setSpriteFrame(frame->getSpriteFrame());
    }
}

// ---- Flips ----

void Sprite::setFlippedX(bool flippedX) {
    if (_flippedX == flippedX) {
        return;
    }
    _flippedX = flippedX;
    setTextureRect(_rect, _rectRotated, getContentSize());
}

void Sprite::setFlippedY(bool flippedY) {
    if (_flippedY == flippedY) {
        return;
    }
    _flippedY = flippedY;
    setTextureRect(_rect, _rectRotated, getContentSize());
}

// ---- Colour ----

void Sprite::setOpacityModifyRGB(bool modify) {
    if (_opacityModifyRGB != modify) {
        _opacityModifyRGB = modify;
        updateColor();
    }
}

void Sprite::updateColor() {
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    if (_opacityModifyRGB) {
        const float alpha = _displayedOpacity / 255.0f;
        color.r = static_cast<uint8_t>(color.r * alpha);
        color.g = static_cast<uint8_t>(color.g * alpha);
        color.b = static_cast<uint8_t>(color.b * alpha);
    }
    _quad.bl.colors = color;
    _quad.br.colors = color;
    _quad.tl.colors = color;
    _quad.tr.colors = color;
    _worldQuadDirty = true;
    if (_batchNode != nullptr) {
        if (_atlasIndex != -1 && _textureAtlas != nullptr) {
            _textureAtlas->updateQuad(&_quad, _atlasIndex);
        } else {
            setDirty(true);
        }
    }
}

// ---- Drawing ----

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (renderer == nullptr) {
        return;
    }
    // The quad goes to world space once, here: the culling below takes its corners and the
    // renderer copies it whole into its vertex array. It stays as it is while neither the matrix
    // nor the quad changed.
    const bool moved = (flags & FLAGS_TRANSFORM_DIRTY) != 0;
    if (moved || _worldQuadDirty || &transform != &_modelViewTransform) {
        updateWorldQuad(transform);
    }
    // A still sprite keeps its last answer: culling costs nothing in frames without movement.
    if (moved) {
        if (_quadShapeStale) {
            const Size& content = getContentSize();
            _quadIsContent = _quad.bl.vertices.x == 0 && _quad.bl.vertices.y == 0 &&
                             _quad.tr.vertices.x == content.width && _quad.tr.vertices.y == content.height;
            _quadShapeStale = false;
        }
        if (_quadIsContent) {
            _insideBounds = worldQuadShows(*renderer);
        } else {
            // A trimmed frame's quad is smaller than the content, which is what is tested.
            _insideBounds = renderer->checkVisibility(transform, getContentSize());
        }
    }
    if (_insideBounds && _texture != nullptr) {
        if (&transform == &_modelViewTransform) {
            // The node's own matrix stays as it is until the next visit, after the frame is drawn.
            _quadCommand.initWithMatrixInPlace(_globalZOrder, _texture->getName(), getGLProgramState(), _blendFunc,
                                               &_quad, 1, &_modelViewTransform);
        } else {
            _quadCommand.init(_globalZOrder, _texture->getName(), getGLProgramState(), _blendFunc, &_quad, 1,
                              transform);
        }
        _quadCommand.setWorldQuads(&_worldQuad);
        renderer->addCommand(&_quadCommand, this);
    }
}

bool Sprite::worldQuadShows(const Renderer& renderer) const {
    // The box is min(min(c0, c1), min(c2, c3)) and the same with max, over x and y, corners
    // c0..c3 in the quad's order. std::min(a, b) is (b < a ? b : a), which is what minps(b, a)
    // gives lane by lane, NaN included; likewise std::max(a, b) and maxps(b, a). So the lanes
    // hold the very values of the scalar expressions.
#if defined(__SSE2__)
    // x and y into the two low lanes (the 64-bit type may alias the floats).
    const auto corner = [](const Vec3& v) { return _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&v.x)); };
    const __m128 first = _mm_movelh_ps(corner(_worldQuad.tl.vertices), corner(_worldQuad.tr.vertices));  // c0, c2
    const __m128 second = _mm_movelh_ps(corner(_worldQuad.bl.vertices), corner(_worldQuad.br.vertices));  // c1, c3
    const __m128 pairMin = _mm_min_ps(second, first);  // min(c0, c1), min(c2, c3)
    const __m128 pairMax = _mm_max_ps(second, first);
    const __m128 lowest = _mm_min_ps(_mm_movehl_ps(pairMin, pairMin), pairMin);
    const __m128 highest = _mm_max_ps(_mm_movehl_ps(pairMax, pairMax), pairMax);
    // The renderer's test, minX < width, minY < height, 0 < maxX and 0 < maxY, as one
    // comparison of four lanes; NaN fails it, as it fails each scalar comparison.
    const Size& window = renderer.getWindowSize();
    const __m128 windowSize = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&window.width));
    const __m128 below = _mm_movelh_ps(lowest, _mm_setzero_ps());
    const __m128 above = _mm_movelh_ps(windowSize, highest);
    return _mm_movemask_ps(_mm_cmplt_ps(below, above)) == 0xF;
#else
    const Vec3& c0 = _worldQuad.tl.vertices;
    const Vec3& c1 = _worldQuad.bl.vertices;
    const Vec3& c2 = _worldQuad.tr.vertices;
    const Vec3& c3 = _worldQuad.br.vertices;
    return renderer.checkVisibility(std::min(std::min(c0.x, c1.x), std::min(c2.x, c3.x)),
                                    std::min(std::min(c0.y, c1.y), std::min(c2.y, c3.y)),
                                    std::max(std::max(c0.x, c1.x), std::max(c2.x, c3.x)),
                                    std::max(std::max(c0.y, c1.y), std::max(c2.y, c3.y)));
#endif
}

void Sprite::updateWorldQuad(const Mat4& transform) {
    // Colours and texture coordinates are taken again only when the quad changed; a move only
    // rewrites the positions.
    if (_worldQuadDirty) {
        _worldQuad = _quad;
        _worldQuadDirty = false;
        _quadShapeStale = true;
        const float z = _quad.tl.vertices.z;
        _quadDepthsEqual = std::memcmp(&z, &_quad.bl.vertices.z, sizeof(z)) == 0 &&
                           std::memcmp(&z, &_quad.tr.vertices.z, sizeof(z)) == 0 &&
                           std::memcmp(&z, &_quad.br.vertices.z, sizeof(z)) == 0;
    }
    // The renderer's own arithmetic, so the vertices are what it would compute.
    const float* m = transform.m;
    const float m0 = m[0], m1 = m[1], m4 = m[4], m5 = m[5];
    const float m10 = m[10], m12 = m[12], m13 = m[13], m14 = m[14];
    const V3F_C4B_T2F* source = &_quad.tl;
    V3F_C4B_T2F* destination = &_worldQuad.tl;
    // The node's own matrix comes with its planarity; the terms off the plane are read only
    // for another.
    const bool flat = (&transform == &_modelViewTransform && _modelViewShape != MatrixShape::GENERAL) ||
                      (m[2] == 0 && m[6] == 0 && m[8] == 0 && m[9] == 0);
    if (flat) {
        // The terms a flat matrix zeroes are left out.
#if defined(__SSE2__)
        // Two corners at a time, lanes (x, y, x, y) of (m0 x + m4 y) + m12 and
        // (m1 x + m5 y) + m13: the scalar operations in the scalar order, lane by lane, so the
        // positions are the same to the bit.
        const __m128 columnX = _mm_setr_ps(m0, m1, m0, m1);
        const __m128 columnY = _mm_setr_ps(m4, m5, m4, m5);
        const __m128 offset = _mm_setr_ps(m12, m13, m12, m13);
        for (int corner = 0; corner < 4; corner += 2) {
            const __m128 first = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&source[corner].vertices.x));
            const __m128 points = _mm_loadh_pi(first, reinterpret_cast<const __m64*>(&source[corner + 1].vertices.x));
            const __m128 xs = _mm_shuffle_ps(points, points, _MM_SHUFFLE(2, 2, 0, 0));
            const __m128 ys = _mm_shuffle_ps(points, points, _MM_SHUFFLE(3, 3, 1, 1));
            const __m128 world =
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(columnX, xs), _mm_mul_ps(columnY, ys)), offset);
            _mm_storel_pi(reinterpret_cast<__m64*>(&destination[corner].vertices.x), world);
            _mm_storeh_pi(reinterpret_cast<__m64*>(&destination[corner + 1].vertices.x), world);
        }
#else
        for (int corner = 0; corner < 4; ++corner) {
            const float x = source[corner].vertices.x;
            const float y = source[corner].vertices.y;
            Vec3& world = destination[corner].vertices;
            world.x = m0 * x + m4 * y + m12;
            world.y = m1 * x + m5 * y + m13;
        }
#endif
        if (_quadDepthsEqual) {
            // Equal inputs, equal results: one product for the four corners.
            const float z = m10 * source[0].vertices.z + m14;
            for (int corner = 0; corner < 4; ++corner) {
                destination[corner].vertices.z = z;
            }
        } else {
            for (int corner = 0; corner < 4; ++corner) {
                destination[corner].vertices.z = m10 * source[corner].vertices.z + m14;
            }
        }
    } else {
        const float m2 = m[2], m6 = m[6], m8 = m[8], m9 = m[9];
        for (int corner = 0; corner < 4; ++corner) {
            const float x = source[corner].vertices.x;
            const float y = source[corner].vertices.y;
            const float z = source[corner].vertices.z;
            Vec3& world = destination[corner].vertices;
            world.x = m0 * x + m4 * y + m8 * z + m12;
            world.y = m1 * x + m5 * y + m9 * z + m13;
            world.z = m2 * x + m6 * y + m10 * z + m14;
        }
    }
}

// ---- Batch mode ----

void Sprite::setBatchNode(SpriteBatchNode* batchNode) {
    if (batchNode != _batchNode) {
        // Out of batch mode, or drawn from another atlas, it would leave its quad behind in its
        // batch's atlas, where the neighbours' indices count it.
        if (_drawnByBatchTree) {
            log("a sprite leaves its batch node only by being removed from its parent");
            return;
        }
        // Each batch node knows the sprites pointing at it, and lets go of them when it ends.
        if (_batchNode != nullptr) {
            _batchNode->forgetSprite(this);
        }
        if (batchNode != nullptr) {
            batchNode->rememberSprite(this);
        }
    }
    useBatchNode(batchNode);
}

void Sprite::joinBatchTree(SpriteBatchNode* batchNode) {
    // A batch given by hand (this one, or another) lets go of the sprite first.
    if (_batchNode != nullptr) {
        _batchNode->forgetSprite(this);
    }
    _drawnByBatchTree = true;
    _sortMarkedUpToBatch = false;
    useBatchNode(batchNode);
}

void Sprite::leaveBatchTree() {
    _drawnByBatchTree = false;
    _sortMarkedUpToBatch = false;
    useBatchNode(nullptr);
}

void Sprite::useBatchNode(SpriteBatchNode* batchNode) {
    _batchNode = batchNode;
    if (_batchNode == nullptr) {
        _atlasIndex = -1;
        _textureAtlas = nullptr;
        _recursiveDirty = false;
        setDirty(false);
        const float x1 = _offsetPosition.x;
        const float y1 = _offsetPosition.y;
        const float x2 = x1 + _rect.size.width;
        const float y2 = y1 + _rect.size.height;
        _quad.bl.vertices = Vec3(x1, y1, 0);
        _quad.br.vertices = Vec3(x2, y1, 0);
        _quad.tl.vertices = Vec3(x1, y2, 0);
        _quad.tr.vertices = Vec3(x2, y2, 0);
        _worldQuadDirty = true;
    } else {
        if (_transformToBatch == nullptr) {
            _transformToBatch = new Mat4();
        }
        *_transformToBatch = Mat4::IDENTITY;
        _textureAtlas = _batchNode->getTextureAtlas();
    }
}

void Sprite::updateTransform() {
    if (_batchNode != nullptr && isDirty()) {
        auto* parentSprite = dynamic_cast<Sprite*>(_parent);
        const bool parentHidden =
            _parent != _batchNode && parentSprite != nullptr && parentSprite->_shouldBeHidden;
        if (!_visible || parentHidden) {
            _quad.br.vertices = _quad.tl.vertices = _quad.tr.vertices = _quad.bl.vertices = Vec3(0, 0, 0);
            _shouldBeHidden = true;
        } else {
            _shouldBeHidden = false;
            if (_transformToBatch == nullptr) {
                _transformToBatch = new Mat4();
            }
            if (_parent == nullptr || _parent == _batchNode || parentSprite == nullptr) {
                *_transformToBatch = getNodeToParentTransform();
            } else {
                // A parent sprite that never joined a batch has the identity.
                const Mat4& parentToBatch =
                    parentSprite->_transformToBatch != nullptr ? *parentSprite->_transformToBatch : Mat4::IDENTITY;
                *_transformToBatch = parentToBatch * getNodeToParentTransform();
            }
            const Mat4& m = *_transformToBatch;
            const float x1 = _offsetPosition.x;
            const float y1 = _offsetPosition.y;
            const float x2 = x1 + _rect.size.width;
            const float y2 = y1 + _rect.size.height;
            const float tx = m.m[12];
            const float ty = m.m[13];
            const float cr = m.m[0];
            const float sr = m.m[1];
            const float cr2 = m.m[5];
            const float sr2 = -m.m[4];
            _quad.bl.vertices = Vec3(x1 * cr - y1 * sr2 + tx, x1 * sr + y1 * cr2 + ty, _positionZ);
            _quad.br.vertices = Vec3(x2 * cr - y1 * sr2 + tx, x2 * sr + y1 * cr2 + ty, _positionZ);
            _quad.tr.vertices = Vec3(x2 * cr - y2 * sr2 + tx, x2 * sr + y2 * cr2 + ty, _positionZ);
            _quad.tl.vertices = Vec3(x1 * cr - y2 * sr2 + tx, x1 * sr + y2 * cr2 + ty, _positionZ);
        }
        _worldQuadDirty = true;
        if (_textureAtlas != nullptr && _atlasIndex >= 0) {
            _textureAtlas->updateQuad(&_quad, _atlasIndex);
        }
        _recursiveDirty = false;
        setDirty(false);
    }
    Node::updateTransform();
}

void Sprite::addChild(Node* child, int zOrder, int tag) {
    if (joinBatch(child)) {
        Node::addChild(child, zOrder, tag);
    }
}

void Sprite::addChild(Node* child, int zOrder, const std::string& name) {
    if (joinBatch(child)) {
        Node::addChild(child, zOrder, name);
    }
}

bool Sprite::joinBatch(Node* child) {
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (_batchNode == nullptr || sprite == nullptr) {
        return true;  // only sprites have a quad in the atlas; the node refuses a null child
    }
    // A batch given by hand (setBatchNode, or a quad put in the batch) draws this sprite from
    // outside its tree: the children join a batch when this sprite joins one's tree.
    if (!_drawnByBatchTree) {
        return true;
    }
    // A child the node won't take is refused before it joins: the batch would draw a quad for
    // a sprite no one's tree holds.
    if (!_batchNode->acceptsSprite(sprite, this) || !_batchNode->makeRoomFor(sprite)) {
        return false;
    }
    _batchNode->appendSubtree(sprite);
    // The whole chain, whatever this sprite's own mark says: the node's addChild marks this
    // sprite alone, and the batch's sort walks down only through marked sprites.
    setReorderChildDirtyRecursively();
    return true;
}

void Sprite::reorderChild(Node* child, int zOrder) {
    if (child == nullptr) {
        return;
    }
    if (_batchNode != nullptr) {
        setReorderChildDirtyRecursively();
        _batchNode->reorderBatch(true);
    }
    Node::reorderChild(child, zOrder);
}

void Sprite::removeChild(Node* child, bool cleanup) {
    if (_batchNode != nullptr && child != nullptr && child->getParent() == this) {
        auto* sprite = dynamic_cast<Sprite*>(child);
        if (sprite != nullptr && sprite->getBatchNode() == _batchNode) {
            _batchNode->takeOutOfAtlas(sprite);
        }
    }
    Node::removeChild(child, cleanup);
}

void Sprite::removeAllChildrenWithCleanup(bool cleanup) {
    if (_batchNode != nullptr) {
        for (Node* child : _children) {
            auto* sprite = dynamic_cast<Sprite*>(child);
            if (sprite != nullptr && sprite->getBatchNode() == _batchNode) {
                _batchNode->takeOutOfAtlas(sprite);
            }
        }
    }
    Node::removeAllChildrenWithCleanup(cleanup);
}

void Sprite::sortAllChildren() {
    if (_batchNode == nullptr) {
        Node::sortAllChildren();
        return;
    }
    if (!_reorderChildDirty) {
        return;
    }
    // Stable: the batch node zeroes the order of arrival of the sprites it places, so ties keep
    // their atlas order.
    std::stable_sort(_children.begin(), _children.end(), nodeComparisonLess);
    for (Node* child : _children) {
        child->sortAllChildren();
    }
    _reorderChildDirty = false;
    _sortMarkedUpToBatch = false;
}

void Sprite::setReorderChildDirtyRecursively() {
    _reorderChildDirty = true;
    if (!_drawnByBatchTree) {
        // Outside a batch's tree the sprites above may be marked by anything: all are walked.
        for (Node* node = _parent; node != nullptr && node != _batchNode; node = node->getParent()) {
            auto* sprite = dynamic_cast<Sprite*>(node);
            if (sprite == nullptr) {
                break;
            }
            sprite->_reorderChildDirty = true;
        }
        return;
    }
    // In the tree the nodes above are the batch's sprites up to the batch node. The walk stops at
    // the first sprite whose chain is marked already, so that marking sprites at depth D costs D
    // once between two sorts; a sprite's own mark (set while it drew itself, or by the node's
    // addChild) says nothing of its parents'.
    Sprite* sprite = this;
    while (!sprite->_sortMarkedUpToBatch) {
        sprite->_reorderChildDirty = true;
        sprite->_sortMarkedUpToBatch = true;
        Node* parent = sprite->_parent;
        if (parent == nullptr || parent == _batchNode) {
            break;
        }
        sprite = dynamic_cast<Sprite*>(parent);
        if (sprite == nullptr) {
            break;
        }
    }
}

void Sprite::setDirtyRecursively(bool value) {
    _recursiveDirty = value;
    setDirty(value);
    for (Node* child : _children) {
        if (auto* sprite = dynamic_cast<Sprite*>(child)) {
            sprite->setDirtyRecursively(true);
        }
    }
}

void Sprite::markSubtreeDirtyForBatch() {
    _recursiveDirty = true;
    setDirty(true);
    if (!_children.empty()) {
        setDirtyRecursively(true);
    }
}

void Sprite::setContentSize(const Size& contentSize) {
    // Whether the quad covers the content is worked out again at the next draw.
    _quadShapeStale = true;
    Node::setContentSize(contentSize);
}

void Sprite::setPosition(const Vec2& position) {
    applyPosition(position);
    markDirtyForBatch();
}
void Sprite::setPosition(float x, float y) {
    // Straight to the point overload (which marks the sprite), as Node's would go, without the
    // extra call.
    setPosition(Vec2(x, y));
}
void Sprite::setPositionZ(float positionZ) {
    Node::setPositionZ(positionZ);
    markDirtyForBatch();
}
void Sprite::setRotation(float rotation) {
    applyRotation(rotation);
    markDirtyForBatch();
}
void Sprite::setRotationSkewX(float rotationX) {
    Node::setRotationSkewX(rotationX);
    markDirtyForBatch();
}
void Sprite::setRotationSkewY(float rotationY) {
    Node::setRotationSkewY(rotationY);
    markDirtyForBatch();
}
void Sprite::setSkewX(float skewX) {
    Node::setSkewX(skewX);
    markDirtyForBatch();
}
void Sprite::setSkewY(float skewY) {
    Node::setSkewY(skewY);
    markDirtyForBatch();
}
void Sprite::setScaleX(float scaleX) {
    Node::setScaleX(scaleX);
    markDirtyForBatch();
}
void Sprite::setScaleY(float scaleY) {
    Node::setScaleY(scaleY);
    markDirtyForBatch();
}
void Sprite::setScale(float scale) {
    applyScale(scale);
    markDirtyForBatch();
}
void Sprite::setScale(float scaleX, float scaleY) {
    Node::setScale(scaleX, scaleY);
    markDirtyForBatch();
}
void Sprite::setAnchorPoint(const Vec2& anchorPoint) {
    Node::setAnchorPoint(anchorPoint);
    markDirtyForBatch();
}
void Sprite::setVisible(bool visible) {
    Node::setVisible(visible);
    markDirtyForBatch();
}

}  // namespace tovik
