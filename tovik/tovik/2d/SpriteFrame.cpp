#include "tovik/2d/SpriteFrame.h"

#include <new>

#include "tovik/2d/SceneContext.h"
#include "tovik/renderer/Texture2D.h"
#include "tovik/renderer/TextureCache.h"

namespace tovik {

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                            const Size& originalSize) {
    auto* frame = new (std::nothrow) SpriteFrame();
    if (frame == nullptr) {
        return nullptr;
    }
    frame->initWithTexture(texture, rect, rotated, offset, originalSize);
    frame->autorelease();
    return frame;
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& originalSize) {
    setTexture(texture);
    setPixelValues(rect, rotated, offset, originalSize);
    return true;
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rect, bool rotated,
                                          const Vec2& offset, const Size& originalSize) {
    setTexture(nullptr);
    _textureFilename = filename;
    setPixelValues(rect, rotated, offset, originalSize);
    return true;
}

void SpriteFrame::setPixelValues(const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize) {
    float scale = SceneContext::get()->getContentScaleFactor();
    if (!(scale > 0)) {
        scale = 1;  // a factor of 0 would turn every point value into infinity
    }
    _rectInPixels = rect;
    _rect = Rect(rect.origin.x / scale, rect.origin.y / scale, rect.size.width / scale, rect.size.height / scale);
    _rotated = rotated;
    _offsetInPixels = offset;
    _offset = Vec2(offset.x / scale, offset.y / scale);
    _originalSizeInPixels = originalSize;
    _originalSize = Size(originalSize.width / scale, originalSize.height / scale);
}

SpriteFrame::~SpriteFrame() { setTexture(nullptr); }

Texture2D* SpriteFrame::getTexture() {
    if (_texture != nullptr) {
        return _texture;
    }
    if (!_textureFilename.empty()) {
        TextureCache* cache = SceneContext::get()->getTextureCache();
        return cache != nullptr ? cache->addImage(_textureFilename) : nullptr;
    }
    return nullptr;
}

void SpriteFrame::setTexture(Texture2D* texture) {
    if (texture == _texture) {
        return;
    }
    if (texture != nullptr) {
        texture->retain();
    }
    if (_texture != nullptr) {
        _texture->release();
    }
    _texture = texture;
}

SpriteFrame* SpriteFrame::clone() const {
    auto* frame = new (std::nothrow) SpriteFrame();
    if (frame == nullptr) {
        return nullptr;
    }
    frame->initWithTextureFilename(_textureFilename, _rectInPixels, _rotated, _offsetInPixels,
                                   _originalSizeInPixels);
    frame->setTexture(_texture);
    frame->autorelease();
    return frame;
}

}  // namespace tovik
