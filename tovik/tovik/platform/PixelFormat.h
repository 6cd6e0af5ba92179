#pragma once
// The pixel formats that images, textures, font atlases and the texture cache share, and the
// table of the ones a texture can be made in.
//
// They sit beside the image loader, which decodes into them and asks the table whether a format
// has alpha, is compressed and how many bytes a level needs; the renderer's Texture2D names them
// as its own (Texture2D::PixelFormat, Texture2D::PixelFormatInfo). The table is built on first
// use and never written afterwards, so any thread may read it (the texture cache's loader thread
// decodes images).

#include <GLES2/gl2.h>

#include <cstdint>
#include <map>

namespace tovik {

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

// One mipmap level: an address inside its image's data and its length in bytes.
struct _MipmapInfo {
    unsigned char* address = nullptr;
    int32_t len = 0;
};

// The formats a texture can be created in (BGRA8888 to PVRTC 2 bpp RGBA, S3TC and ATC; not ETC1).
const PixelFormatInfoMap& pixelFormatInfoMap();

// Bits per pixel of a format from the table; 0 for NONE or a format without a row.
int32_t bitsPerPixelForFormat(PixelFormat format);

// The bytes an uncompressed level of width x height pixels needs for the GL to read all its
// pixels (rows packed tightly); 0 for compressed formats, whose uploads carry their own length,
// and for formats without a row.
int64_t uncompressedLevelNeed(PixelFormat format, int64_t width, int64_t height);

}  // namespace tovik
