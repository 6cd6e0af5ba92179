/*
 * Builds the table of GL upload parameters for each pixel format a texture can take, and answers
 * size questions from it. Each row holds the internal format, the format and type for uncompressed
 * uploads, bits per pixel, and the compressed and alpha flags. Both queries look the format up and
 * return 0 when it has no row.
 */
#include "tovik/platform/PixelFormat.h"

#include <GLES2/gl2ext.h>

namespace tovik {

namespace {

using PF = PixelFormat;
// Fills the format and type fields of compressed rows, which have no uncompressed layout to
// describe.
constexpr GLenum kNoEnum = static_cast<GLenum>(-1);

PixelFormatInfoMap makePixelFormatInfoTable() {
    using Info = PixelFormatInfo;
    PixelFormatInfoMap table;
    // Each format is emplaced once, and emplace keeps the first row for a key, so a second row for
    // the same format would be dropped silently. The map's const values keep rows fixed once
    // inserted.
    table.emplace(PF::BGRA8888, Info{GL_BGRA_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 32, false, true});
    table.emplace(PF::RGBA8888, Info{GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true});
    table.emplace(PF::RGB888, Info{GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false});
    table.emplace(PF::RGB565, Info{GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false});
    table.emplace(PF::A8, Info{GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false});
    table.emplace(PF::I8, Info{GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false});
    table.emplace(PF::AI88, Info{GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true});
    table.emplace(PF::RGBA4444, Info{GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true});
    table.emplace(PF::RGB5A1, Info{GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true});
    table.emplace(PF::PVRTC4, Info{GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, kNoEnum, kNoEnum, 4, true, false});
    table.emplace(PF::PVRTC4A, Info{GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, kNoEnum, kNoEnum, 4, true, true});
    table.emplace(PF::PVRTC2, Info{GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, kNoEnum, kNoEnum, 2, true, false});
    table.emplace(PF::PVRTC2A, Info{GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, kNoEnum, kNoEnum, 2, true, true});
    // S3TC and ATC blocks go to GPUs that take them as they are (their loaders decode them in
    // software otherwise). DXT1 keeps its one-bit alpha: its fourth colour may be transparent.
    table.emplace(PF::S3TC_DXT1, Info{GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, kNoEnum, kNoEnum, 4, true, true});
    // DXT3 and DXT5 count 8 bits per pixel against DXT1's 4, since each 4x4 block adds 8 bytes of
    // alpha.
    table.emplace(PF::S3TC_DXT3, Info{GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, kNoEnum, kNoEnum, 8, true, true});
    table.emplace(PF::S3TC_DXT5, Info{GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, kNoEnum, kNoEnum, 8, true, true});
    table.emplace(PF::ATC_RGB, Info{GL_ATC_RGB_AMD, kNoEnum, kNoEnum, 4, true, false});
    table.emplace(PF::ATC_EXPLICIT_ALPHA, Info{GL_ATC_RGBA_EXPLICIT_ALPHA_AMD, kNoEnum, kNoEnum, 8, true, true});
    table.emplace(PF::ATC_INTERPOLATED_ALPHA,
                  Info{GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, kNoEnum, kNoEnum, 8, true, true});
    return table;
}

}  // namespace

const PixelFormatInfoMap& pixelFormatInfoMap() {
    // Built on first use, so that a static initialiser elsewhere never reads it half made.
    static const PixelFormatInfoMap table = makePixelFormatInfoTable();
    return table;
}

int32_t bitsPerPixelForFormat(PixelFormat format) {
    const PixelFormatInfoMap& table = pixelFormatInfoMap();
    const auto found = table.find(format);
    // ETC has no row, so ETC and NONE both yield 0 here.
    return found == table.end() ? 0 : found->second.bpp;
}

int64_t uncompressedLevelNeed(PixelFormat format, int64_t width, int64_t height) {
    const PixelFormatInfoMap& table = pixelFormatInfoMap();
    const auto found = table.find(format);
    if (found == table.end() || found->second.compressed) return 0;
    // Computed in 64 bits: 8192 x 8192 RGBA8888 needs 8192*8192*32/8 = 268435456 bytes, but the
    // bit count 2147483648 before the division would overflow int32.
    return width * height * found->second.bpp / 8;
}

}  // namespace tovik
