#pragma once
// One GL texture with its pixel format, size in pixels and premultiplied-alpha flag, and the
// pixel formats that images, textures and the texture cache share.
//
// A texture is made from a decoded Image, from raw pixels (font atlases, render textures) or
// from mipmap levels. Uncompressed data is converted on the CPU to the target format before the
// upload (convertDataToFormat); compressed levels go up as they are.

#include <GLES2/gl2.h>

#include <sys/types.h>

#include <cstdint>
#include <map>

#include "tovik/base/Ref.h"

namespace tovik {

// One mipmap level: an address inside its image's data and its length in bytes.
struct _MipmapInfo {
    unsigned char* address = nullptr;
    int32_t len = 0;
};

class Texture2D : public Ref {
public:
    enum class PixelFormat : int32_t {
        AUTO = 0,  // keep the source's own format
        BGRA8888 = 1,
        RGBA8888 = 2,
        RGB888 = 3,
        RGB565 = 4,
        A8 = 5,
        I8 = 6,
        AI88 = 7,
        RGBA4444 = 8,
        RGB5A1 = 9,
        PVRTC4 = 10,
        PVRTC4A = 11,
        PVRTC2 = 12,
        PVRTC2A = 13,
        ETC = 14,
        S3TC_DXT1 = 15,
        S3TC_DXT3 = 16,
        S3TC_DXT5 = 17,
        ATC_RGB = 18,
        ATC_EXPLICIT_ALPHA = 19,
        ATC_INTERPOLATED_ALPHA = 20,
        DEFAULT = AUTO,
        NONE = -1,
    };

    struct PixelFormatInfo {
        GLenum internalFormat;
        GLenum format;
        GLenum type;
        int32_t bpp;
        bool compressed;
        bool alpha;
    };
    using PixelFormatInfoMap = std::map<PixelFormat, const PixelFormatInfo>;

    // The formats a texture can be created in (BGRA8888 to PVRTC 2 bpp RGBA).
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
    static const PixelFormatInfoMap _pixelFormatInfoTables;
};

}  // namespace tovik
