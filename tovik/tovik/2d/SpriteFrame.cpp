/*
 * Describes a rectangle of a texture and keeps each measure twice: in pixels as given, and in
 * points, which are the pixels divided by the content scale factor. A frame holds its texture with
 * a retain, or holds only a file name. With only a name, getTexture asks the texture cache for it
 * on every call and stores nothing. clone copies the pixel values and the name, then shares the
 * same texture. fitsTexture checks the pixel values against the texture and reports the first rule
 * they break.
 */
#include "tovik/2d/SpriteFrame.h"

#include <cmath>
#include <cstdio>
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
    // The result isn't checked because initWithTexture always returns true.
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
    // Dropping any held texture first makes getTexture fall back to the file name.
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
    // Example: with a factor of 2, a pixel rectangle {10,20,64,32} becomes {5,10,32,16} in points.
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
    // The frame owns one reference to its texture, and the destructor's setTexture(nullptr) gives
    // it back.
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
    // The copy gets the pixel values, so its point values use the content scale factor as it is
    // now.
    frame->initWithTextureFilename(_textureFilename, _rectInPixels, _rotated, _offsetInPixels,
                                   _originalSizeInPixels);
    // This comes after the init, which clears the texture, so the copy retains the same texture as
    // this frame.
    frame->setTexture(_texture);
    frame->autorelease();
    return frame;
}

bool SpriteFrame::fitsTexture(std::string* why) {
    char reason[256];
    const Rect& r = _rectInPixels;
    const Size& untrimmed = _originalSizeInPixels;
    const Vec2& offset = _offsetInPixels;
    Texture2D* texture = getTexture();
    // In the texture a rotated image lies on its side.
    const float across = _rotated ? r.size.height : r.size.width;
    const float down = _rotated ? r.size.width : r.size.height;
    const float textureWide = texture != nullptr ? static_cast<float>(texture->getPixelsWide()) : 0;
    const float textureHigh = texture != nullptr ? static_cast<float>(texture->getPixelsHigh()) : 0;
    bool finite = true;
    for (float value : {r.origin.x, r.origin.y, r.size.width, r.size.height, offset.x, offset.y, untrimmed.width,
                        untrimmed.height}) {
        finite = finite && std::isfinite(value);
    }
    // The checks run in order and only the first failure fills reason. A missing texture comes
    // first because its sizes read as 0.
    if (texture == nullptr) {
        std::snprintf(reason, sizeof reason, "it has no texture");
    } else if (!finite) {
        std::snprintf(reason, sizeof reason, "its rectangle, offset or untrimmed size isn't a finite number");
    } else if (r.origin.x < 0 || r.origin.y < 0 || across < 0 || down < 0 || r.origin.x + across > textureWide ||
               r.origin.y + down > textureHigh) {
        // Example: a rotated rectangle {{0,0},{30,50}} spans 50 pixels across and 30 down, so it
        // needs a texture at least 50 wide and 30 high.
        std::snprintf(reason, sizeof reason, "its rectangle {{%g,%g},{%g,%g}}%s isn't inside the texture's %g x %g pixels",
                      r.origin.x, r.origin.y, r.size.width, r.size.height, _rotated ? ", rotated," : "", textureWide,
                      textureHigh);
    } else if (untrimmed.width < r.size.width || untrimmed.height < r.size.height) {
        std::snprintf(reason, sizeof reason, "its untrimmed size {%g,%g} is smaller than its rectangle {%g,%g}",
                      untrimmed.width, untrimmed.height, r.size.width, r.size.height);
    } else if (untrimmed.width > kMaxUntrimmedSidePixels || untrimmed.height > kMaxUntrimmedSidePixels) {
        std::snprintf(reason, sizeof reason, "its untrimmed size {%g,%g} is larger than %g pixels a side",
                      untrimmed.width, untrimmed.height, kMaxUntrimmedSidePixels);
    } else if (std::fabs(offset.x) > (untrimmed.width - r.size.width) / 2 + 0.5f ||
               std::fabs(offset.y) > (untrimmed.height - r.size.height) / 2 + 0.5f) {
        // The offset may shift the rectangle by half the spare room plus half a pixel. An
        // untrimmed width of 100 with a rectangle 80 wide allows |offset.x| up to 10.5.
        std::snprintf(reason, sizeof reason, "its offset {%g,%g} puts its rectangle outside its untrimmed size {%g,%g}",
                      offset.x, offset.y, untrimmed.width, untrimmed.height);
    } else {
        return true;
    }
    // why is left as it was on success, and when it is null.
    if (why != nullptr) *why = reason;
    return false;
}

}  // namespace tovik
