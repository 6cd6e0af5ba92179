/*
 * Builds and updates GL 2D textures from decoded images, raw pixel data, precomputed mipmap levels
 * or rasterised text. Every path ends in initWithMipmaps, which checks each level's length against
 * its size, replaces the old GL name, sets the unpack alignment and filters, and uploads level by
 * level, giving the name up if any level fails. Uncompressed data whose format differs from the
 * one asked for first passes through convertDataToFormat. That function reads four source layouts
 * into a common pixel and writes eight target layouts, using one template loop per pair of
 * formats. A texture deletes its name only in the GL context that made it, which the stored
 * context serial tells apart.
 */
#include "tovik/renderer/Texture2D.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tovik/base/Configuration.h"
#include "tovik/base/Data.h"
#include "tovik/base/Log.h"
#include "tovik/base/StringUtils.h"
#include "tovik/base/Utils.h"
#include "tovik/platform/Device.h"
#include "tovik/platform/Image.h"
#include "tovik/renderer/GLProgram.h"
#include "tovik/renderer/GLProgramCache.h"
#include "tovik/renderer/GLStateCache.h"
#include "tovik/renderer/RenderContext.h"

namespace tovik {

namespace {

using PF = Texture2D::PixelFormat;
// The grey level of a colour, rounded, with the usual luma weights.
inline uint8_t intensity(uint32_t r, uint32_t g, uint32_t b) {
    // Adding 500 before dividing by 1000 rounds to nearest. White (255, 255, 255) gives (255000 +
    // 500) / 1000 = 255, and pure red gives (76245 + 500) / 1000 = 76.
    return static_cast<uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

// Keeps the top 5, 6 and 5 bits: white packs to all ones (31 << 11 | 63 << 5 | 31), and r = 7
// drops to 0.
inline uint16_t pack565(uint32_t r, uint32_t g, uint32_t b) {
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}
// Callers pass values already shifted down to 4 bits; anything wider would spill into the next
// field.
inline uint16_t pack4444(uint32_t r4, uint32_t g4, uint32_t b4, uint32_t a4) {
    return static_cast<uint16_t>((r4 << 12) | (g4 << 8) | (b4 << 4) | a4);
}
// Red takes the top 5 bits, then green and blue 5 each, and the single alpha bit sits lowest.
inline uint16_t pack5551(uint32_t r5, uint32_t g5, uint32_t b5, uint32_t a1) {
    return static_cast<uint16_t>((r5 << 11) | (g5 << 6) | (b5 << 1) | a1);
}

// Reads one source pixel as (r, g, b, a) and the source's own intensity where it has one.
struct SourcePixel {
    // i is the grey level, taken directly from I8 and AI88 sources and computed from RGB for the
    // others.
    uint32_t r, g, b, a, i;
};

// Any format not named here is read as RGBA8888. Grey sources copy their single value into r, g
// and b, and formats without alpha report 255.
inline SourcePixel readPixel(const unsigned char* p, PF from) {
    switch (from) {
        case PF::I8: return {p[0], p[0], p[0], 255, p[0]};
        case PF::AI88: return {p[0], p[0], p[0], p[1], p[0]};
        case PF::RGB888: return {p[0], p[1], p[2], 255, intensity(p[0], p[1], p[2])};
        default: return {p[0], p[1], p[2], p[3], intensity(p[0], p[1], p[2])};
    }
}

// memcpy writes the 16-bit value in host byte order and tolerates odd output addresses, which come
// up at 2 bytes per pixel whenever i is odd.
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
        // A8 keeps alpha alone. isConvertibleTarget admits only sources that have alpha, so the
        // result is never uniformly 255.
        case PF::A8: out[0] = s.a; break;
        case PF::I8: out[0] = s.i; break;
        case PF::AI88:
            out[0] = s.i, out[1] = s.a;
            break;
        // Each channel keeps its top 4 bits: an alpha of 200 becomes 12, and 255 becomes 15.
        case PF::RGBA4444: writeUint16(out, pack4444(s.r >> 4, s.g >> 4, s.b >> 4, s.a >> 4)); break;
        // Alpha keeps only its top bit, so 128 and above is opaque and 127 or less is fully
        // transparent.
        case PF::RGB5A1: writeUint16(out, pack5551(s.r >> 3, s.g >> 3, s.b >> 3, s.a >> 7)); break;
        default: break;
    }
}

// 0 marks formats this file cannot convert to or from. Both isConvertibleTarget and
// convertDataToFormat treat 0 as a refusal.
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

// One loop per pair of formats, so that the per-pixel switches fold away.
template <PF From, PF To>
void convertPixels(const unsigned char* in, ssize_t pixels, unsigned char* out) {
    // These sizes must agree with bytesPerPixel. Any source that isn't RGBA8888, RGB888 or AI88 is
    // stepped as one byte, as I8 is.
    constexpr int inBytes = From == PF::RGBA8888 ? 4 : From == PF::RGB888 ? 3 : From == PF::AI88 ? 2 : 1;
    constexpr int outBytes = To == PF::RGBA8888 ? 4 : To == PF::RGB888 ? 3 : (To == PF::A8 || To == PF::I8) ? 1 : 2;
    for (ssize_t i = 0; i < pixels; ++i) writePixel(out + i * outBytes, readPixel(in + i * inBytes, From), To);
}

// Turns the runtime target into a template argument, so each pixel loop is built for one fixed
// pair of formats. Unknown targets write nothing.
template <PF From>
void convertFrom(const unsigned char* in, ssize_t pixels, unsigned char* out, PF to) {
    switch (to) {
        case PF::RGBA8888: convertPixels<From, PF::RGBA8888>(in, pixels, out); break;
        case PF::RGB888: convertPixels<From, PF::RGB888>(in, pixels, out); break;
        case PF::RGB565: convertPixels<From, PF::RGB565>(in, pixels, out); break;
        case PF::A8: convertPixels<From, PF::A8>(in, pixels, out); break;
        case PF::I8: convertPixels<From, PF::I8>(in, pixels, out); break;
        case PF::AI88: convertPixels<From, PF::AI88>(in, pixels, out); break;
        case PF::RGBA4444: convertPixels<From, PF::RGBA4444>(in, pixels, out); break;
        case PF::RGB5A1: convertPixels<From, PF::RGB5A1>(in, pixels, out); break;
        default: break;
    }
}

// The GL reads as many bytes of a level as its size and format say, whatever the caller's
// buffer holds, and a size beyond the GL's limit is an error at best: both are checked before
// anything is asked of the GL, so that a refused texture stays as it was. Null data is let
// through: the GL then reads nothing and only makes room.
bool levelsFitTheirSize(const _MipmapInfo* levels, int count, PF format, int pixelsWide, int pixelsHigh) {
    // A limit of 0 or less turns the size check off in this function.
    const int largest = Configuration::getInstance()->getMaxTextureSize();
    if (pixelsWide < 0 || pixelsHigh < 0 || (largest > 0 && (pixelsWide > largest || pixelsHigh > largest))) {
        log("Texture2D: refused a texture of %d x %d pixels (largest %d)", pixelsWide, pixelsHigh, largest);
        return false;
    }
    // 64-bit sizes keep the per-level byte need from overflowing int on large dimensions.
    int64_t width = pixelsWide, height = pixelsHigh;
    for (int i = 0; i < count; ++i) {
        const int64_t need = uncompressedLevelNeed(format, width, height);
        // A negative length is always refused. A null address skips the length check, since the GL
        // then only reserves storage.
        if (levels[i].len < 0 || (levels[i].address != nullptr && levels[i].len < need)) {
            log("Texture2D: refused level %d of %d x %d pixels: %d bytes given where it takes %lld", i,
                static_cast<int>(width), static_cast<int>(height), static_cast<int>(levels[i].len),
                static_cast<long long>(need));
            return false;
        }
        // Each level halves with a floor of 1, so 5 x 3 steps to 2 x 1 and then to 1 x 1.
        width = std::max<int64_t>(width >> 1, 1);
        height = std::max<int64_t>(height >> 1, 1);
    }
    return true;
}

// Any target with a known pixel size is accepted, except A8 from a source without alpha.
bool isConvertibleTarget(PF from, PF to) {
    if (bytesPerPixel(to) == 0) return false;
    // Only sources with alpha can make an alpha-only texture.
    if (to == PF::A8) return from == PF::RGBA8888 || from == PF::AI88;
    return true;
}

}  // namespace

// Public access to the shared format table used by initWithMipmaps and updateWithData.
const Texture2D::PixelFormatInfoMap& Texture2D::getPixelFormatInfoMap() { return pixelFormatInfoMap(); }

int32_t Texture2D::getBitsPerPixelForFormat(PixelFormat format) { return bitsPerPixelForFormat(format); }

Texture2D::PixelFormat Texture2D::convertDataToFormat(const unsigned char* data, ssize_t length, PixelFormat from,
                                                      PixelFormat to, unsigned char** out, ssize_t* outLength) {
    // Only RGBA8888, RGB888, I8 and AI88 can be read as sources. Any other source format gets a
    // size of 0 and falls through unconverted.
    const int fromBytes = (from == PF::RGBA8888 || from == PF::RGB888 || from == PF::I8 || from == PF::AI88)
                              ? bytesPerPixel(from)
                              : 0;
    // When nothing is converted, *out aliases the caller's data and the source format comes back.
    // The caller must free *out only when it differs from data.
    if (to == from || to == PF::AUTO || fromBytes == 0 || !isConvertibleTarget(from, to) || data == nullptr ||
        length < 0) {
        *out = const_cast<unsigned char*>(data);
        *outLength = length;
        return from;
    }
    const int toBytes = bytesPerPixel(to);
    // Integer division drops trailing partial pixels: 10 bytes of RGB888 give 3 pixels, and only 9
    // bytes are read.
    const ssize_t pixels = length / fromBytes;
    *outLength = pixels * toBytes;
    *out = static_cast<unsigned char*>(std::malloc(*outLength > 0 ? *outLength : 1));
    // On allocation failure *out is null and the target format comes back anyway, so callers must
    // check *out rather than the returned format.
    if (*out == nullptr) {
        *outLength = 0;
        return to;
    }
    switch (from) {
        case PF::RGBA8888: convertFrom<PF::RGBA8888>(data, pixels, *out, to); break;
        case PF::RGB888: convertFrom<PF::RGB888>(data, pixels, *out, to); break;
        case PF::AI88: convertFrom<PF::AI88>(data, pixels, *out, to); break;
        // I8 is the only source left after the filter above.
        default: convertFrom<PF::I8>(data, pixels, *out, to); break;
    }
    return to;
}

// ---------------------------------------------------------------------------------------------
// Textures

Texture2D::PixelFormat Texture2D::s_defaultAlphaPixelFormat = Texture2D::PixelFormat::AUTO;
// Used only when an image cannot say whether its alpha is premultiplied and the image is a PVR
// file.
bool Texture2D::s_pvrHavePremultipliedAlpha = false;

Texture2D::Texture2D() = default;

// Drops the reference setGLProgram took, then deletes the GL name if it belongs to the current
// context.
Texture2D::~Texture2D() {
    if (_shaderProgram != nullptr) _shaderProgram->release();
    releaseGLName();
}

void Texture2D::releaseGLName() {
    // A name from another context may already name one of the current context's textures.
    if (_name != 0 && _glContextSerial == GL::contextSerial()) GL::deleteTexture(_name);
    _name = 0;
}

// True when the stored name came from a context that is no longer current. Such a name must be
// forgotten, not deleted.
bool Texture2D::hasNameFromOtherContext() const { return _name != 0 && _glContextSerial != GL::contextSerial(); }

std::string Texture2D::getDescription() const {
    return StringUtils::format("<Texture2D | Name = %u | Dimensions = %ld x %ld | Coordinates = (%.2f, %.2f)>", _name,
                               long(_pixelsWide), long(_pixelsHigh), _maxS, _maxT);
}

// The texture's pixel size in points: 1024 pixels at a content scale of 2 reports 512.
Size Texture2D::getContentSize() const {
    const float scale = RenderContext::get()->getContentScaleFactor();
    return Size(_contentSize.width / scale, _contentSize.height / scale);
}

// Retaining before releasing keeps a program alive when the same program is set again.
void Texture2D::setGLProgram(GLProgram* program) {
    if (program != nullptr) program->retain();
    if (_shaderProgram != nullptr) _shaderProgram->release();
    _shaderProgram = program;
}

bool Texture2D::initWithImage(Image* image) { return initWithImage(image, s_defaultAlphaPixelFormat); }

// The size is checked before any conversion, so an oversized image costs no copy.
bool Texture2D::initWithImage(Image* image, PixelFormat format) {
    if (image == nullptr) return false;
    const int maxTextureSize = Configuration::getInstance()->getMaxTextureSize();
    if (image->getWidth() > maxTextureSize || image->getHeight() > maxTextureSize) return false;

    const PixelFormat imageFormat = image->getRenderFormat();
    // AUTO and NONE keep the image's own format; any other value requests a conversion.
    const PixelFormat target = (format == PixelFormat::AUTO || format == PixelFormat::NONE) ? imageFormat : format;

    // A failed upload is the image's failure too: the texture has no GL name to draw with.
    if (image->getNumberOfMipmaps() > 1) {
        return initWithMipmaps(image->getMipmaps(), image->getNumberOfMipmaps(), imageFormat, image->getWidth(),
                               image->getHeight());
    }
    if (image->isCompressed()) {
        _MipmapInfo level;
        level.address = image->getData();
        level.len = int32_t(image->getDataLen());
        return initWithMipmaps(&level, 1, imageFormat, image->getWidth(), image->getHeight());
    }

    unsigned char* converted = nullptr;
    ssize_t convertedLength = 0;
    // Converts only when the target differs and the pair is supported; otherwise converted points
    // at the image's own bytes.
    const PixelFormat uploaded = convertDataToFormat(image->getData(), image->getDataLen(), imageFormat, target,
                                                     &converted, &convertedLength);
    // A failed conversion buffer leaves nothing to upload.
    bool uploadedOk = false;
    if (converted != nullptr) {
        _MipmapInfo level;
        level.address = converted;
        level.len = int32_t(convertedLength);
        uploadedOk = initWithMipmaps(&level, 1, uploaded, image->getWidth(), image->getHeight());
    }
    // Frees only a buffer that convertDataToFormat allocated, never the image's own data.
    if (converted != image->getData()) std::free(converted);
    if (!uploadedOk) return false;

    // Set after the upload because initWithMipmaps resets the premultiplied flag to false.
    if (image->isPremultipliedAlphaKnown()) {
        _hasPremultipliedAlpha = image->hasPremultipliedAlpha();
    } else {
        _hasPremultipliedAlpha = image->getFileType() == Image::Format::PVR && s_pvrHavePremultipliedAlpha;
    }
    return true;
}

// The trailing size is unused; content size comes from the pixel dimensions.
bool Texture2D::initWithData(const void* data, ssize_t length, PixelFormat format, int pixelsWide, int pixelsHigh,
                             const Size&) {
    // A level's length is 32 bits; no texture the GL takes needs more.
    if (length < 0 || length > INT32_MAX) {
        log("Texture2D: refused %lld bytes of data: no texture takes that length", static_cast<long long>(length));
        return false;
    }
    _MipmapInfo level;
    level.address = static_cast<unsigned char*>(const_cast<void*>(data));
    level.len = int32_t(length);
    return initWithMipmaps(&level, 1, format, pixelsWide, pixelsHigh);
}

bool Texture2D::initWithMipmaps(_MipmapInfo* mipmaps, int count, PixelFormat format, int pixelsWide,
                                int pixelsHigh) {
    // Rejects a missing level array and a count below one before the format lookup.
    if (count < 1 || mipmaps == nullptr) return false;
    const PixelFormatInfoMap& table = pixelFormatInfoMap();
    const auto found = table.find(format);
    if (found == table.end()) return false;
    const PixelFormatInfo& info = found->second;
    Configuration* configuration = Configuration::getInstance();
    // Any one of the four compression families being supported lets any compressed format through
    // to the GL.
    if (info.compressed && !configuration->supportsPVRTC() && !configuration->supportsETC() &&
        !configuration->supportsS3TC() && !configuration->supportsATITC()) {
        return false;
    }
    // Size and length checks come before the old name is released, so a refused call leaves the
    // existing texture untouched.
    if (!levelsFitTheirSize(mipmaps, count, format, pixelsWide, pixelsHigh)) return false;

    // Rows of one uncompressed level are packed as tightly as their length allows.
    if (count == 1 && !info.compressed) {
        // Alignment is the largest of 8, 4, 2 or 1 that divides the row length. RGBA8888 at 3
        // pixels gives 12 bytes and alignment 4; RGB888 at 5 pixels gives 15 bytes and alignment
        // 1.
        const int64_t rowBytes = int64_t(info.bpp) * pixelsWide / 8;
        const GLint alignment = rowBytes % 8 == 0 ? 8 : rowBytes % 4 == 0 ? 4 : rowBytes % 2 == 0 ? 2 : 1;
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    } else {
        // Multi-level and compressed uploads use alignment 1, since the halved rows have lengths
        // that can't be predicted.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }

    // Re-initialising replaces the texture: the previous name is freed here, before a new one is
    // generated.
    releaseGLName();
    glGenTextures(1, &_name);
    // No name means no GL to upload to (no context is current): nothing can be made.
    if (_name == 0) return false;
    // Records the context that owns the new name so that later releases can tell whether deleting
    // it is allowed.
    _glContextSerial = GL::contextSerial();
    GL::bindTexture2D(_name);
    // An error left by someone else must not be taken for one of this upload.
    while (glGetError() != GL_NO_ERROR) {
    }

    // Must be set before applyFilters, which picks a mipmap minifying filter only when there are
    // levels.
    _hasMipmaps = count > 1;
    applyFilters();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // Level sizes halve exactly as in levelsFitTheirSize, so each upload matches the length that
    // was checked.
    int width = pixelsWide, height = pixelsHigh;
    for (int i = 0; i < count; ++i) {
        if (info.compressed) {
            glCompressedTexImage2D(GL_TEXTURE_2D, i, info.internalFormat, width, height, 0, mipmaps[i].len,
                                   mipmaps[i].address);
        } else {
            glTexImage2D(GL_TEXTURE_2D, i, GLint(info.internalFormat), width, height, 0, info.format, info.type,
                         mipmaps[i].address);
        }
        // The error queue was drained above, so an error here belongs to this level's upload.
        if (glGetError() != GL_NO_ERROR) {
            // A texture with levels missing would sample as black: it is given up whole.
            releaseGLName();
            return false;
        }
        width = std::max(width >> 1, 1);
        height = std::max(height >> 1, 1);
    }

    // Size and format are recorded only after every level uploaded. On failure they keep their
    // earlier values while the name is already gone.
    _contentSize = Size(float(pixelsWide), float(pixelsHigh));
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    _pixelFormat = format;
    // The texture is sized exactly to the data, so coordinates span the full range 0 to 1.
    _maxS = 1.0f;
    _maxT = 1.0f;
    // Reset on every upload; callers that know better set it afterwards.
    _hasPremultipliedAlpha = false;
    setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE));
    return true;
}

// Writes into level 0 in the texture's current format, so data must use that format's layout. It
// fails only when there is no name or the format is unknown.
bool Texture2D::updateWithData(const void* data, int offsetX, int offsetY, int width, int height) {
    if (_name == 0) return false;
    const PixelFormatInfoMap& table = pixelFormatInfoMap();
    const auto found = table.find(_pixelFormat);
    if (found == table.end()) return false;
    GL::bindTexture2D(_name);
    glTexSubImage2D(GL_TEXTURE_2D, 0, offsetX, offsetY, width, height, found->second.format, found->second.type,
                    data);
    return true;
}

// Acts on whichever texture is bound; every caller binds this texture first.
void Texture2D::applyFilters() {
    if (_antialiasEnabled) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _hasMipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _hasMipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
}

// The flag is stored even without a name, so the next initWithMipmaps applies it through
// applyFilters.
void Texture2D::setAliasTexParameters() {
    if (!_antialiasEnabled) return;
    _antialiasEnabled = false;
    if (_name == 0) return;
    GL::bindTexture2D(_name);
    applyFilters();
}

// Returns early when antialiasing is already on; otherwise rebinds and reapplies the filters, as
// setAliasTexParameters does.
void Texture2D::setAntiAliasTexParameters() {
    if (_antialiasEnabled) return;
    _antialiasEnabled = true;
    if (_name == 0) return;
    GL::bindTexture2D(_name);
    applyFilters();
}

bool Texture2D::initWithString(const char* text, const FontDefinition& textDefinition) {
    if (text == nullptr || text[0] == '\0') return false;

    // The rasteriser's alignment code: 0x10 x vertical + horizontal, each 1 for the near edge
    // (top, left), 2 for the far one and 3 for the centre.
    static const unsigned kHorizontal[] = {1, 3, 2};  // left, centre, right
    static const unsigned kVertical[] = {1, 3, 2};    // top, centre, bottom
    // Centred horizontally (1) and aligned to the bottom (2) gives 0x10 * 2 + 3 = 0x23.
    const int h = static_cast<int>(textDefinition.alignment);
    const int v = static_cast<int>(textDefinition.vertAlignment);
    if (v < 0 || v > 2 || h < 0 || h > 2) return false;
    const auto align = static_cast<Device::TextAlign>(0x10 * kVertical[v] + kHorizontal[h]);

    const float scale = RenderContext::get()->getContentScaleFactor();
    const float pixelSize = static_cast<float>(textDefinition.fontSize) * scale;
    // The scaled font size must fit an int32 before the cast below.
    if (!fitsIn<int32_t>(pixelSize)) {
        log("Texture2D: refused the font size %d at content scale %g: no number of pixels",
            static_cast<int>(textDefinition.fontSize), static_cast<double>(scale));
        return false;
    }
    // The rasteriser works in pixels, so size, box and stroke are all scaled by the content scale.
    // The caller's definition is left unchanged.
    FontDefinition scaled = textDefinition;
    scaled.fontSize = static_cast<int32_t>(pixelSize);
    scaled.dimensions.width *= scale;
    scaled.dimensions.height *= scale;
    scaled.stroke.size *= scale;
    scaled.shadow.enabled = false;

    int width = 0, height = 0;
    bool premultiplied = false;
    Data bitmap = Device::getTextureDataForText(text, scaled, align, width, height, premultiplied);
    if (bitmap.isNull()) return false;

    unsigned char* converted = nullptr;
    ssize_t convertedLength = 0;
    PixelFormat format = PixelFormat::RGBA8888;
    // The rasteriser's bitmap is RGBA8888, so it is uploaded directly unless a different default
    // alpha format is set.
    if (s_defaultAlphaPixelFormat == PixelFormat::AUTO || s_defaultAlphaPixelFormat == PixelFormat::RGBA8888) {
        converted = bitmap.getBytes();
        convertedLength = bitmap.getSize();
    } else {
        format = convertDataToFormat(bitmap.getBytes(), bitmap.getSize(), PixelFormat::RGBA8888,
                                     s_defaultAlphaPixelFormat, &converted, &convertedLength);
        // Only a failed allocation yields a null buffer here; an unsupported target passes the
        // bitmap through unconverted.
        if (converted == nullptr) return false;
    }
    _MipmapInfo level;
    level.address = converted;
    level.len = int32_t(convertedLength);
    // The bitmap's dimensions come from the rasteriser, not from the requested box.
    const bool ok = initWithMipmaps(&level, 1, format, width, height);
    if (converted != bitmap.getBytes()) std::free(converted);
    // Applied after initWithMipmaps, which resets the flag, even when the upload failed.
    _hasPremultipliedAlpha = premultiplied;
    return ok;
}

}  // namespace tovik
