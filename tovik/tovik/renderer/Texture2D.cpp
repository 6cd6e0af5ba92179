#include "tovik/renderer/Texture2D.h"

#include <GLES2/gl2ext.h>

#include <cstdlib>
#include <cstring>

namespace tovik {

namespace {

using PF = Texture2D::PixelFormat;
constexpr GLenum kNoEnum = static_cast<GLenum>(-1);

// The table is built before main runs; nothing writes it afterwards.
Texture2D::PixelFormatInfoMap makePixelFormatInfoTable() {
    using Info = Texture2D::PixelFormatInfo;
    Texture2D::PixelFormatInfoMap table;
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
    return table;
}

// The grey level of a colour, rounded, with the usual luma weights.
inline uint8_t intensity(uint32_t r, uint32_t g, uint32_t b) {
    return static_cast<uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

inline uint16_t pack565(uint32_t r, uint32_t g, uint32_t b) {
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}
inline uint16_t pack4444(uint32_t r4, uint32_t g4, uint32_t b4, uint32_t a4) {
    return static_cast<uint16_t>((r4 << 12) | (g4 << 8) | (b4 << 4) | a4);
}
inline uint16_t pack5551(uint32_t r5, uint32_t g5, uint32_t b5, uint32_t a1) {
    return static_cast<uint16_t>((r5 << 11) | (g5 << 6) | (b5 << 1) | a1);
}

// Reads one source pixel as (r, g, b, a) and the source's own intensity where it has one.
struct SourcePixel {
    uint32_t r, g, b, a, i;
};

inline SourcePixel readPixel(const unsigned char* p, PF from) {
    switch (from) {
        case PF::I8: return {p[0], p[0], p[0], 255, p[0]};
        case PF::AI88: return {p[0], p[0], p[0], p[1], p[0]};
        case PF::RGB888: return {p[0], p[1], p[2], 255, intensity(p[0], p[1], p[2])};
        default: return {p[0], p[1], p[2], p[3], intensity(p[0], p[1], p[2])};
    }
}

inline void writeUint16(unsigned char* out, uint16_t value) { std::memcpy(out, &value, 2); }

// Writes one pixel in the target format. Sources without alpha give opaque pixels.
inline void writePixel(unsigned char* out, const SourcePixel& s, PF to) {
    switch (to) {
        case PF::RGBA8888:
            out[0] = s.r, out[1] = s.g, out[2] = s.b, out[3] = s.a;
            break;
        case PF::RGB888:
            out[0] = s.r, out[1] = s.g, out[2] = s.b;
            break;
        case PF::RGB565: writeUint16(out, pack565(s.r, s.g, s.b)); break;
        case PF::A8: out[0] = s.a; break;
        case PF::I8: out[0] = s.i; break;
        case PF::AI88:
            out[0] = s.i, out[1] = s.a;
            break;
        case PF::RGBA4444: writeUint16(out, pack4444(s.r >> 4, s.g >> 4, s.b >> 4, s.a >> 4)); break;
        case PF::RGB5A1: writeUint16(out, pack5551(s.r >> 3, s.g >> 3, s.b >> 3, s.a >> 7)); break;
        default: break;
    }
}

int bytesPerPixel(PF format) {
    switch (format) {
        case PF::RGBA8888: return 4;
        case PF::RGB888: return 3;
        case PF::RGB565:
        case PF::AI88:
        case PF::RGBA4444:
        case PF::RGB5A1: return 2;
        case PF::A8:
        case PF::I8: return 1;
        default: return 0;
    }
}

bool isConvertibleTarget(PF from, PF to) {
    if (bytesPerPixel(to) == 0) return false;
    // Only sources with alpha can make an alpha-only texture.
    if (to == PF::A8) return from == PF::RGBA8888 || from == PF::AI88;
    return true;
}

}  // namespace

const Texture2D::PixelFormatInfoMap Texture2D::_pixelFormatInfoTables = makePixelFormatInfoTable();

const Texture2D::PixelFormatInfoMap& Texture2D::getPixelFormatInfoMap() { return _pixelFormatInfoTables; }

int32_t Texture2D::getBitsPerPixelForFormat(PixelFormat format) {
    const auto found = _pixelFormatInfoTables.find(format);
    return found == _pixelFormatInfoTables.end() ? 0 : found->second.bpp;
}

Texture2D::PixelFormat Texture2D::convertDataToFormat(const unsigned char* data, ssize_t length, PixelFormat from,
                                                      PixelFormat to, unsigned char** out, ssize_t* outLength) {
    const int fromBytes = (from == PF::RGBA8888 || from == PF::RGB888 || from == PF::I8 || from == PF::AI88)
                              ? bytesPerPixel(from)
                              : 0;
    if (to == from || to == PF::AUTO || fromBytes == 0 || !isConvertibleTarget(from, to) || data == nullptr ||
        length < 0) {
        *out = const_cast<unsigned char*>(data);
        *outLength = length;
        return from;
    }
    const int toBytes = bytesPerPixel(to);
    const ssize_t pixels = length / fromBytes;
    *outLength = pixels * toBytes;
    *out = static_cast<unsigned char*>(std::malloc(*outLength > 0 ? *outLength : 1));
    if (*out == nullptr) {
        *outLength = 0;
        return to;
    }
    for (ssize_t i = 0; i < pixels; ++i) {
        writePixel(*out + i * toBytes, readPixel(data + i * fromBytes, from), to);
    }
    return to;
}

}  // namespace tovik
