#pragma once
// Sprites and the sheets they come from.
//
// A SpriteFrame names one image inside a texture: its rectangle, whether it is stored turned by
// 90 degrees, and how it was trimmed. The SpriteFrameCache loads sprite sheets (a property list
// plus one texture) and keeps their frames by name; frames keep their textures alive. A Sprite
// (Sprite.h) draws a texture rectangle or a frame as one quad; Animation.h flips a sprite through
// frames over time.
#include <string>

#include "tovik/base/Clonable.h"
#include "tovik/base/Ref.h"
#include "tovik/math/Rect.h"
#include "tovik/math/Size.h"
#include "tovik/math/Vec2.h"

namespace tovik {

class Texture2D;

// Pixel values as given; the point values are the pixel values over the director's content
// scale factor, computed once at initialisation.
class SpriteFrame : public Ref, public Clonable {
public:
    // rect, offset and untrimmed size in pixels; never fails.
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                          const Size& originalSize);

    bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                         const Size& originalSize);
    // No texture: getTexture loads the file through the texture cache when asked.
    bool initWithTextureFilename(const std::string& filename, const Rect& rect, bool rotated, const Vec2& offset,
                                 const Size& originalSize);

    // The texture, else the texture cache's texture for the file name (kept by the cache), else null.
    Texture2D* getTexture();
    void setTexture(Texture2D* texture);

    const Rect& getRect() const { return _rect; }
    const Rect& getRectInPixels() const { return _rectInPixels; }
    bool isRotated() const { return _rotated; }
    const Vec2& getOffset() const { return _offset; }
    const Vec2& getOffsetInPixels() const { return _offsetInPixels; }
    const Size& getOriginalSize() const { return _originalSize; }
    const Size& getOriginalSizeInPixels() const { return _originalSizeInPixels; }
    const std::string& getTextureFilename() const { return _textureFilename; }

    // The longest side, in pixels, of an untrimmed image a frame may be cut from: no texture is
    // larger, and sizes past it only make sprites that overflow whatever is placed by them.
    static constexpr float kMaxUntrimmedSidePixels = 16384;
    // Whether the frame is a place on its texture, in pixels: every value finite; the rectangle
    // (height by width when rotated) inside the texture; the untrimmed size at least the
    // rectangle's and at most kMaxUntrimmedSidePixels a side; the offset keeping the rectangle
    // inside the untrimmed size (to half a pixel, as sheet tools round it). When not, `why` (if
    // given) says what doesn't fit. Sheets load without this check; whoever relies on a frame's
    // sizes asks it.
    bool fitsTexture(std::string* why = nullptr);

    // A new frame over the same texture (not a copy of it).
    SpriteFrame* clone() const override;

protected:
    SpriteFrame() = default;
    ~SpriteFrame() override;

private:
    void setPixelValues(const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize);

    Vec2 _offset;
    Size _originalSize;
    Rect _rectInPixels;
    bool _rotated = false;
    Rect _rect;
    Vec2 _offsetInPixels;
    Size _originalSizeInPixels;
    Texture2D* _texture = nullptr;
    std::string _textureFilename;
};

}  // namespace tovik
