#pragma once
// Draws the quads of every sprite below it with one batch command: the sprites' quads live in
// one texture atlas, in drawing order (a sprite's children of negative z before its own quad),
// and the sprites only rewrite their quad when they moved. All sprites share the node's texture.
//
// The atlas grows by a third (plus one) whenever it is full, up to TextureAtlas::MAX_QUADS; a
// sprite it can't hold then is refused. Labels use the same machinery for
// their letters, adding quads they manage themselves.
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "tovik/2d/Node.h"
#include "tovik/2d/TextureProtocol.h"
#include "tovik/renderer/BatchCommand.h"

namespace tovik {

class Sprite;
class Texture2D;
class TextureAtlas;

class SpriteBatchNode : public Node, public TextureProtocol {
public:
    static constexpr int64_t DEFAULT_CAPACITY = 29;

    // Autoreleased, or null when the texture (or the file) can't be had.
    static SpriteBatchNode* createWithTexture(Texture2D* texture, int64_t capacity = DEFAULT_CAPACITY);
    static SpriteBatchNode* create(const std::string& fileImage, int64_t capacity = DEFAULT_CAPACITY);

    bool init() override;
    virtual bool initWithTexture(Texture2D* texture, int64_t capacity);
    virtual bool initWithFile(const std::string& fileImage, int64_t capacity);

    std::string getDescription() const override;

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    const std::vector<Sprite*>& getDescendants() const { return _descendants; }

    // Children must be sprites: each joins the atlas with its whole subtree.
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    using Node::addChild;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int zOrder) override;
    void sortAllChildren() override;

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;
    using Node::visit;

    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // A sprite (and its subtree) joining at the end of the atlas: a sprite already in the tree,
    // a child of this node or of one of its sprites, that no batch draws yet. Refused, with a log
    // line, for any other (a sprite nobody keeps, one drawn already), or when the atlas can't hold
    // them all (see makeRoomFor).
    void appendChild(Sprite* sprite);
    // Grows the atlas until it has room for the sprite's quad and those of its sprite subtree.
    // False, with a log line and the batch unchanged, when the atlas can't grow that far
    // (TextureAtlas::MAX_QUADS), or when the descendants already reach past the quads in use, so
    // that the sprite's place would be too: every way a sprite joins the batch refuses it then.
    bool makeRoomFor(Sprite* sprite);
    // Takes the sprite's quad (and its children's) out and closes the gap in the indices; the
    // sprite leaves batch mode. Refused, with a log line, for a null sprite or one whose batch
    // node is another.
    void removeSpriteFromAtlas(Sprite* sprite);
    // Puts the sprite's quad at `index` without making it a descendant or a child; refused, with
    // a log line, for a sprite a batch draws already (its quad is in that atlas), or when the
    // index is past the quads in use or the atlas can't grow to hold it.
    void insertQuadFromSprite(Sprite* sprite, int64_t index);
    // Registers a sprite whose quad the caller manages: a child at atlas index z, in batch mode
    // with this node. Refused, with a log line, unless the atlas holds a quad at z, and for a
    // sprite that already has a parent (or is one of this node's ancestors).
    virtual SpriteBatchNode* addSpriteWithoutQuad(Sprite* sprite, int z, int tag);
    // Places the sprite's subtree at `currentIndex` onwards, in drawing order. Refused, with a log
    // line, for a sprite this node doesn't draw, or an index outside the quads in use.
    void updateAtlasIndex(Sprite* sprite, int64_t* currentIndex);
    // Exchanges two quads and the descendants drawn from them; false, with a log line and
    // nothing moved, unless both are quads in use and descendants.
    bool swap(int64_t oldIndex, int64_t newIndex);
    void reorderBatch(bool reorder) { _reorderChildDirty = reorder; }
    // Whether the sprite is one of the descendants: drawn from the atlas as part of the tree.
    bool holdsSprite(const Sprite* sprite) const;

protected:
    SpriteBatchNode() = default;
    ~SpriteBatchNode() override;

    void updateBlendFunc();
    // Grows the atlas by the batch's rule; false when it can't grow.
    bool increaseAtlasCapacity();
    // appendChild once room is made.
    void appendSubtree(Sprite* sprite);

    TextureAtlas* _textureAtlas = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    BatchCommand _batchCommand;
    std::vector<Sprite*> _descendants;

private:
    // A sprite joining its batch-mode parent (Sprite::addChild), and the bookkeeping of
    // Sprite::setBatchNode.
    friend class Sprite;

    // Whether the sprite may become a child of `parent` (this node or one of its sprites): the
    // node would take it (no parent yet, not `parent` or above it). False, with a log line, if not.
    bool acceptsSprite(const Sprite* sprite, const Node* parent) const;
    // Whether a batch (this one or another) draws the sprite as one of its descendants.
    static bool drawnFromABatch(const Sprite* sprite);
    // removeSpriteFromAtlas of a sprite whose batch node is this one.
    void takeOutOfAtlas(Sprite* sprite);
    // Takes a descendant's quad out of the atlas and the sprite out of the descendants, closing
    // the gap in the indices; the sprite's own fields are the caller's.
    void dropDescendant(Sprite* sprite);
    // Every sprite pointing at this node leaves batch mode, so that none keeps pointing at it or
    // at its atlas; the descendants and the sprites given it by hand are forgotten.
    void letGoOfAllSprites();
    // Called by Sprite::setBatchNode (and the sprite's destructor, and its joining a tree) when a
    // sprite's batch node becomes, or stops being, this one.
    void rememberSprite(Sprite* sprite);
    void forgetSprite(Sprite* sprite);

    // The sprites pointing at this node that its tree doesn't hold: given a quad or this node by
    // hand. The descendants carry their own mark (Sprite::_drawnByBatchTree), so that a sprite
    // joining or leaving the tree costs no entry here.
    std::unordered_set<Sprite*> _spritesGivenByHand;
};

}  // namespace tovik
