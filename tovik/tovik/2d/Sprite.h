#pragma once
// A node that shows one textured rectangle: a whole texture, a rectangle of it, or a sprite
// frame, possibly stored turned by 90 degrees and trimmed.
//
// Drawing alone, a sprite records one quad command per frame, skipped when the quad is off
// screen; the renderer merges consecutive sprites of one texture, program and blend function
// into one draw call. The quad's vertices are in the sprite's own space (top-left, bottom-left,
// top-right, bottom-right); the model-view matrix goes with the command, and so does the quad
// in world space, computed once per move for both the culling and the renderer. Texture
// coordinates have their origin at the image's top-left. The sprite retains its texture.
//
// Batch mode (a sprite batch node drawing the sprite from its atlas) keeps the fields and the
// dirty marking; the batch node sets them.
#include <cstdint>
#include <string>

#include "tovik/2d/Node.h"
#include "tovik/2d/TextureProtocol.h"
#include "tovik/math/VertexTypes.h"
#include "tovik/renderer/QuadCommand.h"

namespace tovik {

class SpriteBatchNode;
class SpriteFrame;
class Texture2D;
class TextureAtlas;

class Sprite : public Node, public TextureProtocol {
public:
    // The key of the built-in 2 x 2 opaque white texture that stands in for no texture.
    static const char* const WHITE_TEXTURE_KEY;

    // Each returns an autoreleased sprite, or null when it can't be made.
    static Sprite* create();
    static Sprite* create(const std::string& filename);
    static Sprite* create(const std::string& filename, const Rect& rect);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    static Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);

    std::string getDescription() const override;

    // Placement setters mark the sprite (and its sprite children) dirty for batch mode, once.
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    void setPosition(const Vec2& position) override;
    void setPosition(float x, float y) override;
    void setPositionZ(float positionZ) override;
    void setSkewX(float skewX) override;
    void setSkewY(float skewY) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void setContentSize(const Size& contentSize) override;
    void setVisible(bool visible) override;
    void setRotation(float rotation) override;
    void setRotationSkewX(float rotationX) override;
    void setRotationSkewY(float rotationY) override;
    using Node::setPosition;
    using Node::setScale;

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;

    // In batch mode children (sprites) join the batch node's atlas, and leave it, with their
    // parent; the batch node keeps the atlas in drawing order, and a child its atlas can't hold
    // is refused. A sprite given its batch by hand, outside the batch's tree, keeps its children
    // out of the atlas until it joins that tree. Adding or reordering a child marks this sprite
    // and its parents up to the batch node, so that the batch's next sort reaches it.
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    using Node::addChild;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int zOrder) override;
    void sortAllChildren() override;
    // Batch mode: rewrites the quad in the batch node's space when dirty, then the children's.
    void updateTransform() override;
    // Marks this sprite and every sprite above it up to the batch node for the batch's sort.
    virtual void setReorderChildDirtyRecursively();

    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }
    bool init() override;

    virtual SpriteBatchNode* getBatchNode() const { return _batchNode; }
    // The batch node drawing this sprite, which lets go of it (back to null) when it ends or is
    // made again. A sprite its batch draws as one of its descendants leaves it only by being
    // removed: another batch node (or null) is refused then, with a log line.
    virtual void setBatchNode(SpriteBatchNode* batchNode);

    // Null stands for the built-in white texture.
    void setTexture(Texture2D* texture) override;
    virtual void setTexture(const std::string& filename);
    Texture2D* getTexture() const override { return _texture; }

    virtual void setTextureRect(const Rect& rect);
    // Recomputes the content size, the vertices (offset by the trim) and the texture coordinates.
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    virtual void setVertexRect(const Rect& rect) { _rect = rect; }
    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }
    const Vec2& getOffsetPosition() const { return _offsetPosition; }

    virtual void setSpriteFrame(const std::string& spriteFrameName);
    virtual void setSpriteFrame(SpriteFrame* spriteFrame);
    virtual void setDisplayFrame(SpriteFrame* spriteFrame) { setSpriteFrame(spriteFrame); }
    virtual bool isFrameDisplayed(SpriteFrame* frame) const;
    // A new autoreleased frame describing what the sprite shows.
    virtual SpriteFrame* getSpriteFrame() const;
    virtual SpriteFrame* getDisplayFrame() const { return getSpriteFrame(); }
    virtual SpriteFrame* displayFrame() const { return getSpriteFrame(); }
    virtual void setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex);

    virtual bool isDirty() const { return _dirty; }
    virtual void setDirty(bool dirty) { _dirty = dirty; }

    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName);
    virtual bool initWithFile(const std::string& filename);
    virtual bool initWithFile(const std::string& filename, const Rect& rect);

    virtual void setDirtyRecursively(bool value);

    bool isFlippedX() const { return _flippedX; }
    bool isFlippedY() const { return _flippedY; }
    void setFlippedX(bool flippedX);
    void setFlippedY(bool flippedY);

    const V3F_C4B_T2F_Quad& getQuad() const { return _quad; }
    bool isInsideBounds() const { return _insideBounds; }
    void setTextureAtlas(TextureAtlas* atlas) { _textureAtlas = atlas; }
    void setAtlasIndex(int64_t index) { _atlasIndex = index; }
    int64_t getAtlasIndex() const { return _atlasIndex; }

protected:
    // A sprite's draw takes its matrix from its arguments, never from the director's stack.
    Sprite() { _drawReadsMatrixStack = false; }
    ~Sprite() override;

    void updateColor() override;
    virtual void setTextureCoords(const Rect& rect);
    virtual void updateBlendFunc();

private:
    // Keeps the sprite's batch bookkeeping: whether its tree draws it, and the sort's marks.
    friend class SpriteBatchNode;

    // The quad with its corners times `transform`.
    void updateWorldQuad(const Mat4& transform);
    // Whether the world quad's bounding box overlaps the renderer's window.
    bool worldQuadShows(const Renderer& renderer) const;
    // Marks the sprite (and its sprite children) dirty for batch mode; after the first mark
    // since the batch node last updated the sprite, a mark finds it done and costs one test.
    void markDirtyForBatch() {
        if (!_recursiveDirty) {
            markSubtreeDirtyForBatch();
        }
    }
    void markSubtreeDirtyForBatch();
    // In batch mode, appends a sprite about to become a child to the batch node's atlas and marks
    // the sprites up to the batch node; false (the child refused) when the batch or the node
    // won't take it.
    bool joinBatch(Node* child);
    // Points the sprite's fields at the batch node (null: none), with the quad back in the
    // sprite's own space when it leaves batch mode; setBatchNode's bookkeeping aside.
    void useBatchNode(SpriteBatchNode* batchNode);
    // Called by the batch node whose tree takes the sprite in, or lets go of it.
    void joinBatchTree(SpriteBatchNode* batchNode);
    void leaveBatchTree();

    // What a frame of a moving sprite touches, first.
    Texture2D* _texture = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    bool _insideBounds = true;
    bool _worldQuadDirty = true;
    // Whether the quad's corners are those of the content rectangle (not trimmed), so that the
    // culling may take the world quad's box; worked out again only after the quad or the
    // content size changed (_quadShapeStale).
    bool _quadIsContent = false;
    bool _quadShapeStale = true;
    // The quad's four corners have the same z (to the bit): a flat move computes it once.
    bool _quadDepthsEqual = false;
    bool _dirty = false;
    bool _recursiveDirty = false;
    SpriteBatchNode* _batchNode = nullptr;
    // Whether _batchNode draws the sprite as one of its descendants, a sprite its tree holds (not
    // one given the batch, or a quad in it, by hand).
    bool _drawnByBatchTree = false;
    // Whether this sprite and every sprite above it up to the batch node are marked for the
    // batch's next sort, so that a walk up marking them stops here. Cleared with the sprite's own
    // mark when the sort passes it (which it does through every sprite so marked, all of the
    // chain above being marked too), and when the sprite joins or leaves a batch's tree.
    bool _sortMarkedUpToBatch = false;
    V3F_C4B_T2F_Quad _quad;
    // The quad in world space as last drawn, for the culling and the renderer.
    V3F_C4B_T2F_Quad _worldQuad;
    QuadCommand _quadCommand;

    Rect _rect;
    bool _rectRotated = false;
    bool _opacityModifyRGB = false;
    bool _flippedX = false;
    bool _flippedY = false;
    bool _shouldBeHidden = false;
    Vec2 _offsetPosition;
    Vec2 _unflippedOffsetPositionFromCenter;
    TextureAtlas* _textureAtlas = nullptr;
    int64_t _atlasIndex = -1;
    // The sprite's matrix into the batch node's space; batch mode only, so made when the
    // sprite first joins a batch (owned).
    Mat4* _transformToBatch = nullptr;
};

}  // namespace tovik
