#include "tovik/2d/SpriteBatchNode.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "tovik/2d/SceneContext.h"
#include "tovik/2d/Sprite.h"
#include "tovik/base/Log.h"
#include "tovik/renderer/GLProgram.h"
#include "tovik/renderer/GLProgramState.h"
#include "tovik/renderer/Renderer.h"
#include "tovik/renderer/Texture2D.h"
#include "tovik/renderer/TextureAtlas.h"
#include "tovik/renderer/TextureCache.h"

namespace tovik {

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, int64_t capacity) {
    auto* batch = new (std::nothrow) SpriteBatchNode();
    if (batch != nullptr && texture != nullptr && batch->initWithTexture(texture, capacity)) {
        batch->autorelease();
        return batch;
    }
    delete batch;
    return nullptr;
}

SpriteBatchNode* SpriteBatchNode::create(const std::string& fileImage, int64_t capacity) {
    auto* batch = new (std::nothrow) SpriteBatchNode();
    if (batch != nullptr && batch->initWithFile(fileImage, capacity)) {
        batch->autorelease();
        return batch;
    }
    delete batch;
    return nullptr;
}

SpriteBatchNode::~SpriteBatchNode() {
    // Sprites outliving the batch (kept elsewhere) must not point at it any more.
    letGoOfAllSprites();
    if (_textureAtlas != nullptr) {
        _textureAtlas->release();
    }
}

bool SpriteBatchNode::init() {
    auto* texture = new (std::nothrow) Texture2D();
    if (texture == nullptr) {
        return false;
    }
    texture->autorelease();
    return initWithTexture(texture, 0);
}

bool SpriteBatchNode::initWithFile(const std::string& fileImage, int64_t capacity) {
    TextureCache* cache = SceneContext::get()->getTextureCache();
    Texture2D* texture = cache != nullptr ? cache->addImage(fileImage) : nullptr;
    return texture != nullptr && initWithTexture(texture, capacity);
}

bool SpriteBatchNode::initWithTexture(Texture2D* texture, int64_t capacity) {
    if (!Node::init()) {
        return false;
    }
    _blendFunc = texture != nullptr && texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED
                                                                          : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    if (capacity <= 0) {
        capacity = DEFAULT_CAPACITY;
    }
    auto* atlas = new (std::nothrow) TextureAtlas();
    if (atlas == nullptr || !atlas->initWithTexture(texture, capacity)) {
        if (atlas != nullptr) {
            atlas->release();
        }
        return false;
    }
    if (_textureAtlas != nullptr) {
        // Made again: no sprite may keep writing into the old atlas.
        letGoOfAllSprites();
        _textureAtlas->release();
    }
    _textureAtlas = atlas;
    updateBlendFunc();
    _children.reserve(capacity);
    _descendants.reserve(static_cast<size_t>(capacity));
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    // The children it had are drawn from the new atlas, as they were from the old; one it can't
    // hold (the arrays can't be had) leaves, so that every sprite child has its quad.
    std::vector<Node*> refused;
    for (Node* child : _children) {
        auto* sprite = dynamic_cast<Sprite*>(child);
        if (sprite != nullptr && makeRoomFor(sprite)) {
            appendSubtree(sprite);
        } else if (sprite != nullptr) {
            refused.push_back(child);
        }
    }
    for (Node* child : refused) {
        Node::removeChild(child, true);
    }
    return true;
}

std::string SpriteBatchNode::getDescription() const {
    char text[64];
    std::snprintf(text, sizeof(text), "<SpriteBatchNode | tag = %d>", _tag);
    return text;
}

Texture2D* SpriteBatchNode::getTexture() const {
    return _textureAtlas != nullptr ? _textureAtlas->getTexture() : nullptr;
}

void SpriteBatchNode::setTexture(Texture2D* texture) {
    if (_textureAtlas == nullptr) {
        return;
    }
    _textureAtlas->setTexture(texture);
    updateBlendFunc();
}

void SpriteBatchNode::updateBlendFunc() {
    Texture2D* texture = getTexture();
    if (texture == nullptr || !texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    }
}

namespace {

// The quads a sprite takes in a batch: its own and those of the sprites below it that join with
// it (a sprite's sprite children, and theirs).
int64_t quadsOf(Sprite* sprite) {
    int64_t quads = 1;
    for (Node* child : sprite->getChildren()) {
        if (auto* childSprite = dynamic_cast<Sprite*>(child)) {
            quads += quadsOf(childSprite);
        }
    }
    return quads;
}

}  // namespace

bool SpriteBatchNode::makeRoomFor(Sprite* sprite) {
    if (sprite == nullptr || _textureAtlas == nullptr) {
        return false;
    }
    // The sprite's quad goes where the next descendant's does: past the quads in use, it would
    // leave unwritten quads before it.
    const auto place = static_cast<int64_t>(_descendants.size());
    if (place > _textureAtlas->getTotalQuads()) {
        log("a sprite batch node refuses a sprite at %lld: its atlas holds %lld quads", static_cast<long long>(place),
            static_cast<long long>(_textureAtlas->getTotalQuads()));
        return false;
    }
    const int64_t quads = quadsOf(sprite);
    // Past the cap nothing grows: a refused sprite leaves even the capacity as it was.
    const bool fits = _textureAtlas->getTotalQuads() + quads <= TextureAtlas::MAX_QUADS;
    while (_textureAtlas->getTotalQuads() + quads > _textureAtlas->getCapacity()) {
        if (!fits || !increaseAtlasCapacity()) {
            log("a sprite batch node refuses a sprite of %lld quads: its atlas holds %lld of at most %lld",
                static_cast<long long>(quads), static_cast<long long>(_textureAtlas->getTotalQuads()),
                static_cast<long long>(TextureAtlas::MAX_QUADS));
            return false;
        }
    }
    return true;
}

bool SpriteBatchNode::increaseAtlasCapacity() {
    const int64_t capacity = _textureAtlas->getCapacity();
    if (capacity >= TextureAtlas::MAX_QUADS) {
        return false;
    }
    // Each step grows by a third; the last one stops at what the atlas can hold.
    const int64_t quantity = std::min((capacity + 1) * 4 / 3, TextureAtlas::MAX_QUADS);
    return _textureAtlas->resizeCapacity(quantity);
}

// ---- Children ----

bool SpriteBatchNode::holdsSprite(const Sprite* sprite) const {
    return sprite != nullptr && sprite->_batchNode == this && sprite->_drawnByBatchTree;
}

bool SpriteBatchNode::acceptsSprite(const Sprite* sprite, const Node* parent) const {
    // A sprite with a parent stays that parent's child, so its quad would be drawn for a sprite
    // this node's tree doesn't hold (and may free).
    if (sprite->getParent() != nullptr) {
        log("a sprite batch node refuses a sprite that already has a parent");
        return false;
    }
    for (const Node* ancestor = parent; ancestor != nullptr; ancestor = ancestor->getParent()) {
        if (ancestor == sprite) {
            log("a sprite batch node refuses a sprite that holds it");
            return false;
        }
    }
    return true;
}

// A child the atlas (or the node) won't take is refused before it becomes a child: a child
// without its quads would take another sprite's place in the atlas at the next sort. The sprite
// joins the atlas before it enters, so that a sprite its callbacks add to it joins as one added
// to any sprite of the batch does, making room for itself; nothing is left to do once the node's
// addChild has run those callbacks, which may have let go of this node.
void SpriteBatchNode::addChild(Node* child, int zOrder, int tag) {
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (sprite == nullptr) {
        return;  // only sprites can be drawn from the atlas
    }
    if (!acceptsSprite(sprite, this) || !makeRoomFor(sprite)) {
        return;
    }
    appendSubtree(sprite);
    Node::addChild(child, zOrder, tag);
}

void SpriteBatchNode::addChild(Node* child, int zOrder, const std::string& name) {
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (sprite == nullptr) {
        return;
    }
    if (!acceptsSprite(sprite, this) || !makeRoomFor(sprite)) {
        return;
    }
    appendSubtree(sprite);
    Node::addChild(child, zOrder, name);
}

void SpriteBatchNode::reorderChild(Node* child, int zOrder) {
    if (child == nullptr || zOrder == child->getLocalZOrder()) {
        return;
    }
    Node::reorderChild(child, zOrder);
}

void SpriteBatchNode::removeChild(Node* child, bool cleanup) {
    if (child == nullptr || child->getParent() != this) {
        return;
    }
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (sprite != nullptr && sprite->getBatchNode() == this) {
        takeOutOfAtlas(sprite);
    }
    Node::removeChild(child, cleanup);
}

void SpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    // The batch lets go of its sprites before any exit callback runs: a sprite a callback adds
    // meanwhile joins the emptied lists and atlas, and stays drawn with them.
    for (Sprite* sprite : _descendants) {
        sprite->leaveBatchTree();
    }
    _descendants.clear();
    if (_textureAtlas != nullptr) {
        _textureAtlas->removeAllQuads();
    }
    Node::removeAllChildrenWithCleanup(cleanup);
}

bool SpriteBatchNode::drawnFromABatch(const Sprite* sprite) { return sprite->_drawnByBatchTree; }

// The descendants are the sprites of the tree, and only those: a sprite listed here that the tree
// doesn't hold would be freed while listed, and one listed twice would be drawn from two quads.
void SpriteBatchNode::appendChild(Sprite* sprite) {
    if (sprite == nullptr) {
        log("a sprite batch node refuses a null sprite");
        return;
    }
    if (drawnFromABatch(sprite)) {
        log("a sprite batch node refuses a sprite it draws already");
        return;
    }
    const Node* parent = sprite->getParent();
    const auto* parentSprite = dynamic_cast<const Sprite*>(parent);
    if (parent != this && (parentSprite == nullptr || !holdsSprite(parentSprite))) {
        log("a sprite batch node refuses a sprite that isn't in its tree: only its children and theirs join it");
        return;
    }
    if (makeRoomFor(sprite)) {
        appendSubtree(sprite);
    }
}

void SpriteBatchNode::appendSubtree(Sprite* sprite) {
    // Listed twice, a sprite would be drawn from two quads and forgotten for one of them.
    if (drawnFromABatch(sprite)) {
        log("a sprite batch node refuses a sprite a batch draws already");
        return;
    }
    _reorderChildDirty = true;
    sprite->joinBatchTree(this);
    sprite->setDirty(true);
    _descendants.push_back(sprite);
    const int64_t index = static_cast<int64_t>(_descendants.size()) - 1;
    sprite->setAtlasIndex(index);
    _textureAtlas->insertQuad(&sprite->getQuad(), index);
    bool hasSpriteChildren = false;
    for (Node* child : sprite->getChildren()) {
        if (auto* childSprite = dynamic_cast<Sprite*>(child)) {
            appendSubtree(childSprite);
            hasSpriteChildren = true;
        }
    }
    // The sort walks down only through sprites marked for it: the children's order, set while
    // the sprite drew itself, may be one the sprite's parent was never told of.
    if (hasSpriteChildren) {
        sprite->setReorderChildDirtyRecursively();
    }
}

void SpriteBatchNode::removeSpriteFromAtlas(Sprite* sprite) {
    if (sprite == nullptr) {
        log("a sprite batch node refuses to take out a null sprite");
        return;
    }
    // Another batch's sprite has its quad in that batch's atlas: its index means nothing here.
    if (sprite->getBatchNode() != this) {
        log("a sprite batch node refuses to take out a sprite it doesn't draw");
        return;
    }
    takeOutOfAtlas(sprite);
}

void SpriteBatchNode::takeOutOfAtlas(Sprite* sprite) {
    if (holdsSprite(sprite)) {
        dropDescendant(sprite);
        sprite->leaveBatchTree();
    } else {
        // A quad put in by hand: the caller keeps the indices.
        if (_textureAtlas != nullptr) {
            _textureAtlas->removeQuadAtIndex(sprite->getAtlasIndex());
        }
        sprite->setBatchNode(nullptr);
    }
    for (Node* child : sprite->getChildren()) {
        auto* childSprite = dynamic_cast<Sprite*>(child);
        if (childSprite != nullptr && childSprite->getBatchNode() == this) {
            takeOutOfAtlas(childSprite);
        }
    }
}

void SpriteBatchNode::dropDescendant(Sprite* sprite) {
    if (_textureAtlas != nullptr) {
        _textureAtlas->removeQuadAtIndex(sprite->getAtlasIndex());
    }
    auto it = std::find(_descendants.begin(), _descendants.end(), sprite);
    if (it != _descendants.end()) {
        for (auto next = it + 1; next != _descendants.end(); ++next) {
            (*next)->setAtlasIndex((*next)->getAtlasIndex() - 1);
        }
        _descendants.erase(it);
    }
}

void SpriteBatchNode::letGoOfAllSprites() {
    // Neither call comes back to the batch: the lists stay as they are until cleared.
    for (Sprite* sprite : _descendants) {
        sprite->leaveBatchTree();
    }
    _descendants.clear();
    for (Sprite* sprite : _spritesGivenByHand) {
        sprite->useBatchNode(nullptr);
    }
    _spritesGivenByHand.clear();
}

void SpriteBatchNode::rememberSprite(Sprite* sprite) { _spritesGivenByHand.insert(sprite); }

void SpriteBatchNode::forgetSprite(Sprite* sprite) {
    // A descendant going without being removed (its tree let go of it some other way) takes its
    // quad and its place with it: nothing is left to point at it.
    if (holdsSprite(sprite)) {
        dropDescendant(sprite);
        return;
    }
    _spritesGivenByHand.erase(sprite);
}

void SpriteBatchNode::insertQuadFromSprite(Sprite* sprite, int64_t index) {
    if (sprite == nullptr) {
        log("a sprite batch node refuses a quad from a null sprite");
        return;
    }
    if (_textureAtlas == nullptr) {
        return;
    }
    // A descendant's index is its place in the drawing order: a second quad would move it.
    if (drawnFromABatch(sprite)) {
        log("a sprite batch node refuses a quad from a sprite a batch draws already");
        return;
    }
    // A quad goes among the quads in use or just after them: further on, the quads between would
    // be drawn unwritten.
    if (index < 0 || index > _textureAtlas->getTotalQuads()) {
        log("a sprite batch node refuses a quad at %lld: its atlas holds %lld quads", static_cast<long long>(index),
            static_cast<long long>(_textureAtlas->getTotalQuads()));
        return;
    }
    while (_textureAtlas->getCapacity() == _textureAtlas->getTotalQuads()) {
        if (!increaseAtlasCapacity()) {
            log("a sprite batch node refuses a quad at %lld: its atlas holds %lld of at most %lld",
                static_cast<long long>(index), static_cast<long long>(_textureAtlas->getTotalQuads()),
                static_cast<long long>(TextureAtlas::MAX_QUADS));
            return;
        }
    }
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    _textureAtlas->insertQuad(&sprite->getQuad(), index);
    sprite->setDirty(true);
    sprite->updateTransform();
}

SpriteBatchNode* SpriteBatchNode::addSpriteWithoutQuad(Sprite* sprite, int z, int tag) {
    if (sprite == nullptr) {
        log("a sprite batch node refuses a null sprite");
        return this;
    }
    if (_textureAtlas == nullptr || !acceptsSprite(sprite, this)) {
        return this;
    }
    // The caller's quad must be there already: a sprite registered past the quads in use would
    // be swapped with quads that aren't, or beyond the atlas, at the next sort.
    if (z < 0 || z >= _textureAtlas->getTotalQuads()) {
        log("a sprite batch node refuses a sprite at %d: its atlas holds %lld quads", z,
            static_cast<long long>(_textureAtlas->getTotalQuads()));
        return this;
    }
    // Listed twice, a sprite would be drawn from two quads and forgotten for one of them.
    if (drawnFromABatch(sprite)) {
        log("a sprite batch node refuses a sprite a batch draws already");
        return this;
    }
    // A descendant points at its batch, which lets go of it when it ends.
    sprite->joinBatchTree(this);
    sprite->setAtlasIndex(z);
    auto it = std::find_if(_descendants.begin(), _descendants.end(),
                           [z](Sprite* existing) { return existing->getAtlasIndex() >= z; });
    _descendants.insert(it, sprite);
    Node::addChild(sprite, z, tag);
    _reorderChildDirty = false;
    return this;
}

bool SpriteBatchNode::swap(int64_t oldIndex, int64_t newIndex) {
    // Both places must be quads in use and descendants: the descendants may outnumber the quads
    // for a while (a label rewriting its letters).
    const int64_t size = std::min(static_cast<int64_t>(_descendants.size()), _textureAtlas->getTotalQuads());
    if (oldIndex < 0 || newIndex < 0 || oldIndex >= size || newIndex >= size) {
        log("a sprite batch node refuses a swap of the quads at %lld and %lld: only %lld are in use",
            static_cast<long long>(oldIndex), static_cast<long long>(newIndex), static_cast<long long>(size));
        return false;
    }
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    std::swap(quads[oldIndex], quads[newIndex]);
    _descendants[static_cast<size_t>(newIndex)]->setAtlasIndex(oldIndex);
    std::swap(_descendants[static_cast<size_t>(oldIndex)], _descendants[static_cast<size_t>(newIndex)]);
    return true;
}

namespace {

void placeSprite(SpriteBatchNode* batch, Sprite* sprite, int64_t* currentIndex) {
    const int64_t old = sprite->getAtlasIndex();
    sprite->setOrderOfArrival(0);
    // A sprite whose quad can't be moved keeps the place it has: given another, it would write
    // over that place's quad.
    if (old == *currentIndex || batch->swap(old, *currentIndex)) {
        sprite->setAtlasIndex(*currentIndex);
    }
    ++*currentIndex;
}

}  // namespace

void SpriteBatchNode::updateAtlasIndex(Sprite* sprite, int64_t* currentIndex) {
    if (sprite == nullptr || currentIndex == nullptr) {
        log("a sprite batch node refuses a sprite to place without the sprite or the index");
        return;
    }
    // Another batch's sprite has its index in that batch's atlas: moved here, it would move
    // this batch's quads.
    if (!holdsSprite(sprite)) {
        log("a sprite batch node refuses a sprite to place that it doesn't draw");
        return;
    }
    // The index only ever counts up from a quad in use: it stays far from the integer's limit.
    const int64_t inUse = std::min(static_cast<int64_t>(_descendants.size()), _textureAtlas->getTotalQuads());
    if (*currentIndex < 0 || *currentIndex >= inUse) {
        log("a sprite batch node refuses a sprite to place at %lld: %lld of its quads are in use",
            static_cast<long long>(*currentIndex), static_cast<long long>(inUse));
        return;
    }
    const auto& children = sprite->getChildren();
    if (children.empty()) {
        placeSprite(this, sprite, currentIndex);
        return;
    }
    bool placed = false;
    if (children.at(0)->getLocalZOrder() >= 0) {
        placeSprite(this, sprite, currentIndex);
        placed = true;
    }
    for (Node* child : children) {
        auto* childSprite = dynamic_cast<Sprite*>(child);
        if (!placed && child->getLocalZOrder() >= 0) {
            placeSprite(this, sprite, currentIndex);
            placed = true;
        }
        if (childSprite != nullptr) {
            updateAtlasIndex(childSprite, currentIndex);
        }
    }
    if (!placed) {
        placeSprite(this, sprite, currentIndex);
    }
}

void SpriteBatchNode::sortAllChildren() {
    if (!_reorderChildDirty) {
        return;
    }
    // Stable: placing a sprite in the atlas zeroes its order of arrival, so ties keep atlas order.
    std::stable_sort(_children.begin(), _children.end(), nodeComparisonLess);
    for (Node* child : _children) {
        child->sortAllChildren();
    }
    int64_t index = 0;
    for (Node* child : _children) {
        if (auto* sprite = dynamic_cast<Sprite*>(child)) {
            updateAtlasIndex(sprite, &index);
        }
    }
    _reorderChildDirty = false;
}

// ---- Drawing ----

void SpriteBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) {
        return;
    }
    sortAllChildren();
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    SceneContext* context = SceneContext::get();
    context->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    context->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    draw(renderer, _modelViewTransform, flags);
    context->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void SpriteBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/) {
    if (renderer == nullptr || _textureAtlas == nullptr || _textureAtlas->getTotalQuads() == 0) {
        return;
    }
    for (Node* child : _children) {
        child->updateTransform();
    }
    _batchCommand.init(_globalZOrder, getGLProgram(), _blendFunc, _textureAtlas, transform);
    renderer->addCommand(&_batchCommand, this);
}

}  // namespace tovik
