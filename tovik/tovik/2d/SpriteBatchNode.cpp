#include "tovik/2d/SpriteBatchNode.h"

#include "tovik/base/Director.h"
#include "tovik/renderer/Texture2D.h"
#include "tovik/renderer/TextureAtlas.h"
#include "tovik/renderer/TextureCache.h"

namespace tovik {

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, int64_t capacity) {
    auto* node = new SpriteBatchNode();
    if (!node->initWithTexture(texture, capacity)) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

SpriteBatchNode* SpriteBatchNode::create(const std::string& fileImage, int64_t capacity) {
    auto* node = new SpriteBatchNode();
    if (!node->initWithFile(fileImage, capacity)) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

SpriteBatchNode::~SpriteBatchNode() {
    if (_textureAtlas != nullptr) {
        _textureAtlas->release();
    }
}

bool SpriteBatchNode::initWithTexture(Texture2D* texture, int64_t capacity) {
    if (texture == nullptr || !Node::init()) {
        return false;
    }
    auto* atlas = new TextureAtlas();
    if (!atlas->initWithTexture(texture, capacity > 0 ? capacity : DEFAULT_CAPACITY)) {
        atlas->release();
        return false;
    }
    _textureAtlas = atlas;
    return true;
}

bool SpriteBatchNode::initWithFile(const std::string& fileImage, int64_t capacity) {
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(fileImage);
    return initWithTexture(texture, capacity);
}

std::string SpriteBatchNode::getDescription() const { return "SpriteBatchNode"; }

Texture2D* SpriteBatchNode::getTexture() const {
    return _textureAtlas != nullptr ? _textureAtlas->getTexture() : nullptr;
}

}  // namespace tovik
