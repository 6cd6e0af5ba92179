#pragma once
// One image drawn at any size with its borders unscaled: the cap insets cut the image into a
// three-by-three grid; the corners keep their size, the top and bottom edges stretch
// horizontally, the left and right edges vertically, and the centre both ways. The slices are
// nine sprites on the texture of a batch node; every update rebuilds them, and a size change
// only marks their positions, redone at the next visit.

#include <string>

#include "tovik/2d/Node.h"

namespace tovik {

class Sprite;
class SpriteBatchNode;
class SpriteFrame;

namespace extension {

class Scale9Sprite : public Node {
public:
    // Null when init fails. Autoreleased.
    static Scale9Sprite* create();
    // The whole image, or `rect` of it, cut by `capInsets` (zero: thirds). Null on failure.
    static Scale9Sprite* create(const std::string& file, const Rect& rect = Rect::ZERO,
                                const Rect& capInsets = Rect::ZERO);
    static Scale9Sprite* create(const Rect& capInsets, const std::string& file);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets = Rect::ZERO);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& spriteFrameName,
                                                   const Rect& capInsets = Rect::ZERO);

    Scale9Sprite() = default;
    ~Scale9Sprite() override;

    bool init() override;
    std::string getDescription() const override { return "Scale9Sprite"; }

    virtual bool initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets);
    virtual bool initWithFile(const std::string& file, const Rect& rect);
    virtual bool initWithFile(const Rect& capInsets, const std::string& file);
    virtual bool initWithFile(const std::string& file);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    // False when the sprite-frame cache has no frame of that name.
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName);
    // Always true, also without a batch node (which leaves the node without slices).
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets);
    // Rebuilds the nine slices; false without a batch node.
    virtual bool updateWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                     const Rect& capInsets);
    // A new image; the four insets go back to 0.
    virtual void setSpriteFrame(SpriteFrame* spriteFrame);

    virtual Size getOriginalSize() const { return _originalSize; }
    virtual Size getPreferredSize() const { return _preferredSize; }
    virtual void setPreferredSize(const Size& size);
    virtual Rect getCapInsets() const { return _capInsets; }
    // Cuts the image anew, keeping the size the node has.
    virtual void setCapInsets(const Rect& capInsets);
    virtual float getInsetLeft() const { return _insetLeft; }
    virtual void setInsetLeft(float inset);
    virtual float getInsetTop() const { return _insetTop; }
    virtual void setInsetTop(float inset);
    virtual float getInsetRight() const { return _insetRight; }
    virtual void setInsetRight(float inset);
    virtual float getInsetBottom() const { return _insetBottom; }
    virtual void setInsetBottom(float inset);

    void setContentSize(const Size& size) override;
    using Node::visit;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    // Colour and opacity reach the slices by cascading; without an image they are ignored.
    void setOpacity(uint8_t opacity) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void setColor(const Color3B& color) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }

    SpriteBatchNode* getBatchNode() const { return _scale9Image; }
    const Rect& getSpriteRect() const { return _spriteRect; }
    const Rect& getInnerRect() const { return _capInsetsInternal; }
    bool isRotated() const { return _spriteFrameRotated; }
    // The slices, null before the first successful update.
    Sprite* getTopLeft() const { return _topLeft; }
    Sprite* getTop() const { return _top; }
    Sprite* getTopRight() const { return _topRight; }
    Sprite* getLeft() const { return _left; }
    Sprite* getCentre() const { return _centre; }
    Sprite* getRight() const { return _right; }
    Sprite* getBottomLeft() const { return _bottomLeft; }
    Sprite* getBottom() const { return _bottom; }
    Sprite* getBottomRight() const { return _bottomRight; }

protected:
    void updatePositions();
    void updateCapInset();
    void releaseSlices();

    bool _spritesGenerated = false;
    Rect _spriteRect;
    bool _spriteFrameRotated = false;
    Rect _capInsetsInternal;
    bool _positionsAreDirty = false;
    SpriteBatchNode* _scale9Image = nullptr;
    Sprite* _topLeft = nullptr;
    Sprite* _top = nullptr;
    Sprite* _topRight = nullptr;
    Sprite* _left = nullptr;
    Sprite* _centre = nullptr;
    Sprite* _right = nullptr;
    Sprite* _bottomLeft = nullptr;
    Sprite* _bottom = nullptr;
    Sprite* _bottomRight = nullptr;
    bool _opacityModifyRGB = false;
    Size _originalSize;
    Size _preferredSize;
    Rect _capInsets;
    float _insetLeft = 0;
    float _insetTop = 0;
    float _insetRight = 0;
    float _insetBottom = 0;
};

}  // namespace extension
}  // namespace tovik
