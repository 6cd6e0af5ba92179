/*
 * Draws one image region as a nine-slice node whose border slices keep their size while the node
 * takes any size. The factories wrap the init overloads, and each init overload that does not fail
 * early ends in initWithBatchNode. That calls updateWithBatchNode, which keeps a retained batch
 * node, cuts its texture region into nine rectangles by the cap insets, and makes nine retained
 * sprite children from them. Frame, inset and cap-inset setters rebuild through
 * updateWithBatchNode. A size change only sets _positionsAreDirty, and visit scales and places the
 * slices before drawing.
 */
#include "tovik/extension/Scale9Sprite.h"

#include <cmath>

#include "tovik/2d/Sprite.h"
#include "tovik/2d/SpriteBatchNode.h"
#include "tovik/2d/SpriteFrame.h"
#include "tovik/2d/SpriteFrameCache.h"
#include "tovik/math/AffineTransform.h"
#include "tovik/renderer/Texture2D.h"

namespace tovik {
namespace extension {

namespace {

// The texture holder is told nine: one quad per slice.
constexpr int64_t kSliceCount = 9;

// Builds a node and runs `make` on it. On failure the node is deleted at once, since nothing else
// holds it yet; on success it is autoreleased and returned.
template <class Make>
Scale9Sprite* createWith(Make make) {
    auto* sprite = new Scale9Sprite();
    if (!make(sprite)) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

}  // namespace

Scale9Sprite* Scale9Sprite::create() {
    return createWith([](Scale9Sprite* s) { return s->init(); });
}

// The lambda captures the arguments by reference, which holds because createWith calls it before
// this returns.
Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect, const Rect& capInsets) {
    return createWith([&](Scale9Sprite* s) { return s->initWithFile(file, rect, capInsets); });
}

Scale9Sprite* Scale9Sprite::create(const Rect& capInsets, const std::string& file) {
    return createWith([&](Scale9Sprite* s) { return s->initWithFile(capInsets, file); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets) {
    return createWith([&](Scale9Sprite* s) { return s->initWithSpriteFrame(spriteFrame, capInsets); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets) {
    return createWith([&](Scale9Sprite* s) { return s->initWithSpriteFrameName(spriteFrameName, capInsets); });
}

// Frees the nine retained slices before the batch node, the same order updateWithBatchNode uses.
Scale9Sprite::~Scale9Sprite() {
    releaseSlices();
    if (_scale9Image != nullptr) {
        _scale9Image->release();
    }
}

// Nulls each pointer after releasing it. If a rebuild then fails for want of a batch node, the
// getters return null and updatePositions returns early.
void Scale9Sprite::releaseSlices() {
    for (Sprite** slice : {&_topLeft, &_top, &_topRight, &_left, &_centre, &_right, &_bottomLeft, &_bottom,
                           &_bottomRight}) {
        if (*slice != nullptr) {
            (*slice)->release();
            *slice = nullptr;
        }
    }
}

// Leaves the node with no batch node and no slices, yet still reports success.
bool Scale9Sprite::init() { return initWithBatchNode(nullptr, Rect::ZERO, Rect::ZERO); }

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets) {
    return initWithBatchNode(batchNode, rect, false, capInsets);
}

// The result of updateWithBatchNode is ignored, so this returns true even when the rebuild fails.
bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                     const Rect& capInsets) {
    if (batchNode != nullptr) {
        updateWithBatchNode(batchNode, rect, rotated, capInsets);
    }
    // Cascading lets the colour and opacity set on this node reach the slice children.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // Marks the layout dirty so the first visit scales and places the slices.
    _positionsAreDirty = true;
    return true;
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets) {
    SpriteBatchNode* batchNode = SpriteBatchNode::create(file, kSliceCount);
    return initWithBatchNode(batchNode, rect, capInsets);
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect) {
    return initWithFile(file, rect, Rect::ZERO);
}

// Zero rect: the whole texture, cut by `capInsets`.
bool Scale9Sprite::initWithFile(const Rect& capInsets, const std::string& file) {
    return initWithFile(file, Rect::ZERO, capInsets);
}

bool Scale9Sprite::initWithFile(const std::string& file) { return initWithFile(file, Rect::ZERO, Rect::ZERO); }

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets) {
    // A null frame fails before any batch node is made.
    if (spriteFrame == nullptr) {
        return false;
    }
    SpriteBatchNode* batchNode = SpriteBatchNode::createWithTexture(spriteFrame->getTexture(), kSliceCount);
    return initWithBatchNode(batchNode, spriteFrame->getRect(), spriteFrame->isRotated(), capInsets);
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame) { return initWithSpriteFrame(spriteFrame, Rect::ZERO); }

bool Scale9Sprite::initWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (frame == nullptr) {
        return false;
    }
    return initWithSpriteFrame(frame, capInsets);
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& spriteFrameName) {
    return initWithSpriteFrameName(spriteFrameName, Rect::ZERO);
}

// Saves colour and opacity here because the rebuild replaces every child.
bool Scale9Sprite::updateWithBatchNode(SpriteBatchNode* batchNode, const Rect& originalRect, bool rotated,
                                       const Rect& capInsets) {
    const uint8_t opacity = getOpacity();
    const Color3B color = getColor();

    // The slices go first: the batch node below may be the last owner of their texture.
    removeAllChildrenWithCleanup(true);
    releaseSlices();

    // When setCapInsets passes back the same batch node, its retain count is left untouched.
    if (_scale9Image != batchNode) {
        if (batchNode != nullptr) {
            batchNode->retain();
        }
        if (_scale9Image != nullptr) {
            _scale9Image->release();
        }
        _scale9Image = batchNode;
    }
    // Without a batch node the old slices are already gone, so the node is left empty.
    if (_scale9Image == nullptr) {
        return false;
    }
    // The slices become children of this node, not of the batch node, so the batch node's own
    // children are cleared.
    _scale9Image->removeAllChildrenWithCleanup(true);
    _capInsets = capInsets;
    _spriteFrameRotated = rotated;

    Texture2D* texture = _scale9Image->getTexture();
    Rect rect = originalRect;
    // A zero rect means the whole texture. For example, a 90x60 texture gives (0,0,90,60).
    if (rect.equals(Rect::ZERO)) {
        const Size textureSize = texture->getContentSize();
        rect = Rect(0, 0, textureSize.width, textureSize.height);
    }
    _spriteRect = rect;
    const float w = rect.size.width;
    const float h = rect.size.height;
    _originalSize = Size(w, h);
    _preferredSize = _originalSize;

    // Zero insets make the centre the middle third. For 90x60 that is (30,20,30,20).
    _capInsetsInternal = capInsets.equals(Rect::ZERO) ? Rect(w / 3, h / 3, w / 3, h / 3) : capInsets;

    // The nine rectangles in image coordinates: y grows down from the image's top edge.
    const float l = _capInsetsInternal.origin.x;
    const float t = _capInsetsInternal.origin.y;
    const float cw = _capInsetsInternal.size.width;
    const float ch = _capInsetsInternal.size.height;
    // For example, insets (10,5,70,50) on a 90x60 region leave a right column 10 wide and a bottom
    // row 5 high.
    const float rw = w - (l + cw);
    const float bh = h - (t + ch);
    Rect rects[9] = {
        Rect(0, 0, l, t),       Rect(l, 0, cw, t),       Rect(l + cw, 0, rw, t),
        Rect(0, t, l, ch),      Rect(l, t, cw, ch),      Rect(l + cw, t, rw, ch),
        Rect(0, t + ch, l, bh), Rect(l, t + ch, cw, bh), Rect(l + cw, t + ch, rw, bh),
    };

    // Each rectangle is moved into the texture by the region's origin. With origin (100,200), the
    // top-left slice starts at (100,200).
    if (!rotated) {
        for (Rect& r : rects) {
            r.origin.x += rect.origin.x;
            r.origin.y += rect.origin.y;
        }
    } else {
        // A frame packed turned: the slices' places in the texture are the rectangles turned by
        // a quarter, measured from the packed region's corner; each keeps its unturned size.
        AffineTransform t = AffineTransformTranslate(AffineTransform::IDENTITY, rect.size.height + rect.origin.x,
                                                     rect.origin.y);
        t = AffineTransformRotate(t, static_cast<float>(M_PI / 2));
        for (Rect& r : rects) {
            r.origin = RectApplyAffineTransform(r, t).origin;
        }
    }

    Sprite** slices[9] = {&_topLeft, &_top,   &_topRight, &_left,       &_centre,
                          &_right,   &_bottomLeft, &_bottom, &_bottomRight};
    // The centre under the edges, the edges under the corners.
    const int zOrders[9] = {2, 1, 2, 1, 0, 1, 2, 1, 2};
    // Each slice is retained on top of being a child; releaseSlices gives that retain back.
    for (int i = 0; i < 9; ++i) {
        Sprite* slice = Sprite::createWithTexture(texture, rects[i], rotated);
        slice->retain();
        *slices[i] = slice;
        addChild(slice, zOrders[i]);
    }

    // The node starts at the region's size, and this override marks the positions dirty.
    setContentSize(rect.size);
    addChild(_scale9Image);

    // The first build keeps the defaults. Later builds put the saved values back, and cascading
    // passes them to the new slices.
    if (_spritesGenerated) {
        setOpacity(opacity);
        setColor(color);
    }
    _spritesGenerated = true;
    return true;
}

// A null frame changes nothing.
void Scale9Sprite::setSpriteFrame(SpriteFrame* spriteFrame) {
    if (spriteFrame == nullptr) {
        return;
    }
    SpriteBatchNode* batchNode = SpriteBatchNode::createWithTexture(spriteFrame->getTexture(), kSliceCount);
    updateWithBatchNode(batchNode, spriteFrame->getRect(), spriteFrame->isRotated(), Rect::ZERO);
    // The rebuild above already used zero insets (thirds), so the inset getters are cleared to
    // match.
    _insetLeft = 0;
    _insetTop = 0;
    _insetRight = 0;
    _insetBottom = 0;
}

// Records the size asked for; updateWithBatchNode later resets it to the original size.
void Scale9Sprite::setPreferredSize(const Size& size) {
    setContentSize(size);
    _preferredSize = size;
}

// The rebuild resets the content size to the image region, so the current size is saved and
// restored.
void Scale9Sprite::setCapInsets(const Rect& capInsets) {
    const Size contentSize = _contentSize;
    updateWithBatchNode(_scale9Image, _spriteRect, _spriteFrameRotated, capInsets);
    setContentSize(contentSize);
}

// All-zero insets select thirds. Otherwise the centre spans between the insets: on 90x60 with left
// 10, top 5, right 10 and bottom 5, that gives (10,5,70,50).
void Scale9Sprite::updateCapInset() {
    if (_insetLeft == 0 && _insetTop == 0 && _insetRight == 0 && _insetBottom == 0) {
        setCapInsets(Rect::ZERO);
    } else {
        setCapInsets(Rect(_insetLeft, _insetTop, _spriteRect.size.width - _insetLeft - _insetRight,
                          _spriteRect.size.height - _insetTop - _insetBottom));
    }
}

// Every inset setter rebuilds all nine slices.
void Scale9Sprite::setInsetLeft(float inset) {
    _insetLeft = inset;
    updateCapInset();
}

void Scale9Sprite::setInsetTop(float inset) {
    _insetTop = inset;
    updateCapInset();
}

void Scale9Sprite::setInsetRight(float inset) {
    _insetRight = inset;
    updateCapInset();
}

void Scale9Sprite::setInsetBottom(float inset) {
    _insetBottom = inset;
    updateCapInset();
}

// Layout waits for visit, so several size changes in one frame cost a single layout.
void Scale9Sprite::setContentSize(const Size& size) {
    Node::setContentSize(size);
    _positionsAreDirty = true;
}

// Returns early while the slices are missing, as after init without a batch node.
void Scale9Sprite::updatePositions() {
    if (_topLeft == nullptr || _topRight == nullptr || _bottomLeft == nullptr || _bottomRight == nullptr ||
        _centre == nullptr) {
        return;
    }
    const Size size = _contentSize;
    // Content width minus both corner widths. For content 200x100 and a 90x60 image cut in thirds,
    // the corners are 30x20, so the sizable area is 140x60. The scales are then 140/30 (about
    // 4.67) and 60/20 = 3.
    const float sizableWidth = size.width - _topLeft->getContentSize().width - _topRight->getContentSize().width;
    const float sizableHeight =
        size.height - _topLeft->getContentSize().height - _bottomRight->getContentSize().height;
    // A size below the two corners gives a negative scale: the middle slices mirror.
    const float horizontalScale = sizableWidth / _centre->getContentSize().width;
    const float verticalScale = sizableHeight / _centre->getContentSize().height;
    _centre->setScaleX(horizontalScale);
    _centre->setScaleY(verticalScale);

    const float leftWidth = _bottomLeft->getContentSize().width;
    const float bottomHeight = _bottomLeft->getContentSize().height;
    const float middleWidth = _centre->getContentSize().width * horizontalScale;
    const float middleHeight = _centre->getContentSize().height * verticalScale;

    // With zero anchors, each position is a slice's lower-left corner. Here y grows upward, so the
    // bottom row sits at y 0.
    for (Sprite* slice : {_topLeft, _top, _topRight, _left, _centre, _right, _bottomLeft, _bottom, _bottomRight}) {
        slice->setAnchorPoint(Vec2::ZERO);
    }
    _bottomLeft->setPosition(0, 0);
    // In the 200x100 example, the right column starts at x 30+140 = 170 and the top row at y 20+60
    // = 80.
    _bottomRight->setPosition(leftWidth + middleWidth, 0);
    _topLeft->setPosition(0, bottomHeight + middleHeight);
    _topRight->setPosition(leftWidth + middleWidth, bottomHeight + middleHeight);
    _left->setPosition(0, bottomHeight);
    _left->setScaleY(verticalScale);
    _right->setPosition(leftWidth + middleWidth, bottomHeight);
    _right->setScaleY(verticalScale);
    _bottom->setPosition(leftWidth, 0);
    _bottom->setScaleX(horizontalScale);
    _top->setPosition(leftWidth, bottomHeight + middleHeight);
    _top->setScaleX(horizontalScale);
    _centre->setPosition(leftWidth, bottomHeight);
}

// Lays the slices out before Node::visit draws the children, then clears the flag.
void Scale9Sprite::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (_positionsAreDirty) {
        updatePositions();
        _positionsAreDirty = false;
    }
    Node::visit(renderer, parentTransform, parentFlags);
}

// Without a batch node the call is ignored, for example on a node made by create() with no image.
void Scale9Sprite::setOpacity(uint8_t opacity) {
    if (_scale9Image == nullptr) {
        return;
    }
    Node::setOpacity(opacity);
}

void Scale9Sprite::updateDisplayedOpacity(uint8_t parentOpacity) {
    if (_scale9Image == nullptr) {
        return;
    }
    Node::updateDisplayedOpacity(parentOpacity);
}

void Scale9Sprite::setColor(const Color3B& color) {
    if (_scale9Image == nullptr) {
        return;
    }
    Node::setColor(color);
}

void Scale9Sprite::updateDisplayedColor(const Color3B& parentColor) {
    if (_scale9Image == nullptr) {
        return;
    }
    Node::updateDisplayedColor(parentColor);
}

// Only records the flag that isOpacityModifyRGB returns.
void Scale9Sprite::setOpacityModifyRGB(bool value) {
    if (_scale9Image == nullptr) {
        return;
    }
    _opacityModifyRGB = value;
}

}  // namespace extension
}  // namespace tovik
