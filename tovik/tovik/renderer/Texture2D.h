#pragma once
// One GL texture with its pixel format, size in pixels and premultiplied-alpha flag.
//
// A texture is made from a decoded Image, from raw pixels (font atlases, render textures) or
// from mipmap levels. Uncompressed data is converted on the CPU to the target format before the
// upload (convertDataToFormat); compressed levels go up as they are. Textures are reference
// counted: the texture cache, sprites, atlases and font atlases retain them. GL work needs the
// GL context current, so textures are made on the main thread only.

#include <GLES2/gl2.h>

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "tovik/base/Ref.h"
#include "tovik/math/FontDefinition.h"
#include "tovik/math/Size.h"
#include "tovik/platform/PixelFormat.h"

namespace tovik {

class GLProgram;
class Image;

class Texture2D : public Ref {
public:
    // The formats and their table live beside the image loader, which decodes into them; a
    // texture names them as its own.
    using PixelFormat = tovik::PixelFormat;
    using PixelFormatInfo = tovik::PixelFormatInfo;
    using PixelFormatInfoMap = tovik::PixelFormatInfoMap;

    Texture2D();
    ~Texture2D() override;

    // "<Texture2D | Name = %u | Dimensions = %ld x %ld | Coordinates = (%.2f, %.2f)>"
    std::string getDescription() const;

    // With the default alpha pixel format.
    bool initWithImage(Image* image);
    // Converts the image's pixels to `format` (AUTO or NONE: the image's own format) and uploads
    // them; images with several mipmap levels or compressed data go up as they are. False for a
    // null image, one larger than the GPU's maximum texture size, or a failed upload.
    bool initWithImage(Image* image, PixelFormat format);
    // One level of raw pixels in `format`; `contentSize` is not used.
    bool initWithData(const void* data, ssize_t length, PixelFormat format, int pixelsWide, int pixelsHigh,
                      const Size& contentSize);
    // Uploads `count` levels, halving the size after each. Replaces an earlier GL texture. False,
    // with no GL name left, when the GL gives no name or reports an error for a level.
    bool initWithMipmaps(_MipmapInfo* mipmaps, int count, PixelFormat format, int pixelsWide, int pixelsHigh);
    // The text drawn by the system-font rasteriser, in the default alpha pixel format; false for
    // an empty text or when nothing could be drawn.
    bool initWithString(const char* text, const FontDefinition& textDefinition);
    // Replaces a rectangle of level 0 with data in the texture's own format.
    bool updateWithData(const void* data, int offsetX, int offsetY, int width, int height);

    // Nearest-neighbour filtering, and back to linear.
    void setAliasTexParameters();
    void setAntiAliasTexParameters();

    PixelFormat getPixelFormat() const { return _pixelFormat; }
    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    GLuint getName() const { return _name; }
    // Drops the texture name without deleting it, for when the context that made it is gone;
    // the texture draws nothing until it is initialised again.
    void forgetGLName() { _name = 0; }
    // True while the texture holds a name made in another GL context than the current one.
    bool hasNameFromOtherContext() const;
    float getMaxS() const { return _maxS; }
    float getMaxT() const { return _maxT; }
    const Size& getContentSizeInPixels() const { return _contentSize; }
    // The size in points: pixels divided by the director's content scale factor.
    Size getContentSize() const;
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    bool hasMipmaps() const { return _hasMipmaps; }
    bool isAntialiased() const { return _antialiasEnabled; }
    GLProgram* getGLProgram() const { return _shaderProgram; }
    void setGLProgram(GLProgram* program);
    int32_t getBitsPerPixelForFormat() const { return getBitsPerPixelForFormat(_pixelFormat); }

    // The format textures are made in when none is asked for (AUTO at start; the director sets
    // RGBA8888).
    static void setDefaultAlphaPixelFormat(PixelFormat format) { s_defaultAlphaPixelFormat = format; }
    static PixelFormat getDefaultAlphaPixelFormat() { return s_defaultAlphaPixelFormat; }
    // Whether PVR files that do not say so carry premultiplied alpha.
    static void PVRImagesHavePremultipliedAlpha(bool premultiplied) { s_pvrHavePremultipliedAlpha = premultiplied; }

    // The formats a texture can be created in (BGRA8888 to PVRTC 2 bpp RGBA, S3TC and ATC; not ETC1).
    static const PixelFormatInfoMap& getPixelFormatInfoMap();

    // Converts `length` bytes of `from` pixels into a new malloc'ed buffer of `to` pixels and
    // returns `to`. Only RGBA8888, RGB888, I8 and AI88 sources convert, to a different, known
    // target; any other pair hands back the input itself (*out = data) and returns `from`.
    // The caller frees *out when it is not `data`; on allocation failure *out is null.
    static PixelFormat convertDataToFormat(const unsigned char* data, ssize_t length, PixelFormat from,
                                           PixelFormat to, unsigned char** out, ssize_t* outLength);

    // Bits per pixel of a format from the table; 0 for NONE or a format without a row.
    static int32_t getBitsPerPixelForFormat(PixelFormat format);

private:
    // Deletes the name when the current context made it, and forgets it either way.
    void releaseGLName();

    void applyFilters();

    PixelFormat _pixelFormat = PixelFormat::AUTO;
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    GLuint _name = 0;
    // The context the name was made in (GL::contextSerial).
    uint64_t _glContextSerial = 0;
    float _maxS = 0.0f;
    float _maxT = 0.0f;
    Size _contentSize;
    bool _hasPremultipliedAlpha = false;
    bool _hasMipmaps = false;
    GLProgram* _shaderProgram = nullptr;
    bool _antialiasEnabled = true;

    static PixelFormat s_defaultAlphaPixelFormat;
    static bool s_pvrHavePremultipliedAlpha;
};

}  // namespace tovik
