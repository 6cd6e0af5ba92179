/*
 * Decodes image files held in memory into pixel buffers for upload as textures, and writes RGBA or
 * RGB pixels back out as PNG or JPEG. Bytes arrive through initWithImageFile,
 * initWithImageFileThreadSafe or initWithImageData, which first unpacks any TKZ or gzip wrapper.
 * detectFormat then picks a reader by signature, and that reader fills _data, _dataLen, the size,
 * the render format and, for container formats, the mipmap table pointing into _data. All but the
 * TGA path check the image's size with isSizeAllowed before allocating for pixels. Errors collect
 * in _error, and saving encodes into memory before replacing the target with one rename.
 */
#include "tovik/platform/Image.h"

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tovik/base/Data.h"
#include "tovik/base/Configuration.h"
#include "tovik/base/ZipUtils.h"
#include "tovik/platform/ATITC.h"
#include "tovik/platform/ETC1.h"
#include "tovik/platform/FileUtils.h"
#include "tovik/platform/ImageTGA.h"
#include "tovik/platform/S3TC.h"
#include "tovik/platform/linux/RegularFile.h"

namespace tovik {

namespace {

using PF = PixelFormat;

// ---------------------------------------------------------------------------------------------
// Writing files atomically: a temporary file beside the target, then a rename over it.

bool writeFileAtomically(const std::string& path, const unsigned char* bytes, size_t length) {
    // mkstemp replaces the six X's with a unique suffix and creates the file in the target's own
    // directory, so the final rename stays within one file system.
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return false;
    size_t written = 0;
    // write may take fewer bytes than asked, so the loop resumes where it stopped; an error or a
    // zero-byte write ends it with written short, which fails ok below.
    while (written < length) {
        const ssize_t n = ::write(fd, bytes + written, length - written);
        if (n <= 0) break;
        written += size_t(n);
    }
    // mkstemp makes the file private; a saved image is an ordinary file.
    bool ok = written == length && fchmod(fd, 0644) == 0 && fsync(fd) == 0;
    // close is evaluated before ok, so the descriptor is closed whatever failed earlier; a failed
    // close also fails the save.
    ok = (::close(fd) == 0) && ok;
    // Only a fully written, synced file is renamed over the target, so an existing file at path is
    // untouched until then.
    ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
    // Any failure removes the temporary, so no half-written sibling stays beside the target.
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

// The decoder of a detected format, for messages; null for bytes of no format (TGA is tried).
const char* decoderName(Image::Format format) {
    // Used only for the generic refusal message in initWithImageData; TGA, RAW_DATA and UNKNOWN
    // fall to the default.
    switch (format) {
        case Image::Format::PNG: return "PNG";
        case Image::Format::JPG: return "JPEG";
        case Image::Format::TIFF: return "TIFF";
        case Image::Format::WEBP: return "WebP";
        case Image::Format::PVR: return "PVR";
        case Image::Format::ETC: return "ETC";
        case Image::Format::S3TC: return "DDS";
        case Image::Format::ATITC: return "KTX";
        default: return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// PNG

struct PngSource {
    // The bytes are read in place; offset only grows by lengths the callback has checked, so it
    // never passes size.
    const unsigned char* data;
    size_t size;
    size_t offset;
};

void pngReaderCallback(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // Written against the bytes remaining so that offset + length cannot overflow; a request past
    // the end makes png_error jump back to the reader's setjmp.
    if (length > source->size - source->offset) {
        png_error(png, "the file ends before the image does");
    }
    std::memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

// libpng's own handlers print; here what it says is kept as the image's error instead, warnings
// too, as they tell what an error such as "Invalid IHDR data" found, and errors jump back.
void pngNote(png_structp png, png_const_charp message) {
    // The error pointer is the Image's _error while reading; saving passes null, so messages there
    // are dropped.
    auto* said = static_cast<std::string*>(png_get_error_ptr(png));
    if (said == nullptr || message == nullptr) return;
    // Messages are joined with "; ", so a warning followed by an error both reach _error in the
    // order libpng gave them.
    if (!said->empty()) said->append("; ");
    said->append(message);
}
void pngErrorQuietly(png_structp png, png_const_charp message) {
    pngNote(png, message);
    // libpng requires its error handler not to return; the jump lands in the setjmp of
    // initWithPngData or saveImageToPNG.
    png_longjmp(png, 1);
}
void pngWarnQuietly(png_structp png, png_const_charp message) { pngNote(png, message); }

void pngWriteToVector(png_structp png, png_bytep bytes, png_size_t length) {
    // Each encoded chunk is appended, so the whole PNG exists in memory before anything touches
    // the disk.
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), bytes, bytes + length);
}
void pngFlushNothing(png_structp) {}

// ---------------------------------------------------------------------------------------------
// JPEG

struct JpegErrorManager {
    // pub must be the first member: the library keeps a pointer to it, and jpegErrorExit casts
    // that pointer back to the whole manager.
    jpeg_error_mgr pub;
    jmp_buf setjmpBuffer;
};

void jpegErrorExit(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    // Replaces the library's default exit; control returns to the setjmp in initWithJpgData or
    // saveImageToJPG.
    longjmp(manager->setjmpBuffer, 1);
}
void jpegOutputNothing(j_common_ptr) {}

// Warnings are ignored, except the end of the data before the image's end: the library would
// fill the rest with grey, which would make a cut-off file look like an image.
void jpegRefuseTruncation(j_common_ptr cinfo, int msgLevel) {
    // A level of -1 marks a warning; turning JWRN_JPEG_EOF into error_exit makes a truncated file
    // fail instead of decoding.
    if (msgLevel == -1 && cinfo->err->msg_code == JWRN_JPEG_EOF) cinfo->err->error_exit(cinfo);
}

// A progressive file can hold any number of scans, each costing a pass over the image; real
// images have about ten.
constexpr int kMaxJpegScans = 256;
void jpegLimitScans(j_common_ptr cinfo) {
    // The progress monitor field exists for both compression and decompression; only a
    // decompressor has a scan number to check.
    if (cinfo->is_decompressor) {
        auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
        // With kMaxJpegScans at 256, the 257th scan stops the decode through the error exit.
        if (decompress->input_scan_number > kMaxJpegScans) {
            cinfo->err->error_exit(cinfo);
        }
    }
}

// libjpeg's working memory is capped well above what the largest allowed image needs.
constexpr long kMaxJpegMemory = 512L * 1024 * 1024;

// ---------------------------------------------------------------------------------------------
// TIFF over memory

struct TiffSource {
    // Same in-place reading as PngSource, with libtiff's offset type; the callbacks below keep
    // offset within size.
    const unsigned char* data;
    toff_t size;
    toff_t offset;
};

tmsize_t tiffRead(thandle_t handle, void* buffer, tmsize_t size) {
    auto* source = static_cast<TiffSource*>(handle);
    // A negative request reads nothing.
    if (size < 0) return 0;
    const toff_t want = toff_t(size);
    // Compared against the bytes remaining, not as a sum, so a large request cannot wrap around; a
    // short read copies nothing and returns 0 rather than part of the request.
    if (source->offset > source->size || want > source->size - source->offset) return 0;
    std::memcpy(buffer, source->data + source->offset, size_t(want));
    source->offset += want;
    return size;
}

// Images are only read here; any write reports 0 bytes.
tmsize_t tiffWrite(thandle_t, void*, tmsize_t) { return 0; }

// An offset at or past the data's length is refused with (toff_t)-1, and SEEK_CUR also refuses
// when the sum reaches the end; otherwise the new position is returned.
toff_t tiffSeek(thandle_t handle, toff_t offset, int whence) {
    auto* source = static_cast<TiffSource*>(handle);
    const toff_t refused = toff_t(-1);
    switch (whence) {
        case SEEK_CUR:
            if (offset >= source->size || source->offset + offset >= source->size) return refused;
            source->offset += offset;
            return source->offset;
        case SEEK_END:
            if (offset >= source->size) return refused;
            source->offset = source->size - 1 - offset;
            return source->offset;
        default:
            if (offset >= source->size) return refused;
            source->offset = offset;
            return source->offset;
    }
}

int tiffClose(thandle_t) { return 0; }
toff_t tiffSize(thandle_t handle) { return static_cast<TiffSource*>(handle)->size; }
// Reporting no mapping leaves the library to read through tiffRead.
int tiffMap(thandle_t, void**, toff_t*) { return 0; }
void tiffUnmap(thandle_t, void*, toff_t) {}
// Warnings and errors are swallowed; a failed open or read still shows in its return value.
int tiffQuietly(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Passed to libtiff as the largest single allocation it may make for one file.
constexpr tmsize_t kMaxTiffAllocation = 256L * 1024 * 1024;

// c = c x (a + 1) >> 8 for the colour bytes of RGBA pixels; alpha stays.
void premultiplyPixels(unsigned char* pixels, size_t count) {
    // Traced: with a = 128 a colour of 200 becomes 200 x 129 >> 8 = 100; with a = 255 a colour of
    // 255 stays 255 x 256 >> 8 = 255; with a = 0 every colour becomes 0.
    for (size_t i = 0; i < count; ++i) {
        unsigned char* p = pixels + i * 4;
        const unsigned a = p[3] + 1u;
        p[0] = static_cast<unsigned char>((p[0] * a) >> 8);
        p[1] = static_cast<unsigned char>((p[1] * a) >> 8);
        p[2] = static_cast<unsigned char>((p[2] * a) >> 8);
    }
}

// The straight colours of premultiplied RGBA pixels, for files whose alpha is straight: each
// colour byte becomes c x 255 / a, rounded and capped at 255; a transparent pixel stays black.
void unpremultiplyPixels(const unsigned char* in, unsigned char* out, size_t count) {
    // Traced: c = 100, a = 128 gives (25500 + 64) / 128 = 199; the a / 2 term rounds to nearest
    // instead of down.
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* p = in + i * 4;
        unsigned char* q = out + i * 4;
        const unsigned a = p[3];
        for (int c = 0; c < 3; ++c) {
            q[c] = a == 0 ? 0 : static_cast<unsigned char>(std::min(255u, (p[c] * 255u + a / 2) / a));
        }
        q[3] = p[3];
    }
}

// Whether the RGBA raster of this TIFF holds straight colours: interleaved grey with an
// unassociated alpha sample. (Planar grey+alpha and every colour image come back premultiplied;
// where the library drops the alpha, the pixels are opaque and premultiplying changes nothing.)
bool hasStraightGreyAlpha(TIFF* tif) {
    // The photometric tag must be present; a missing planar tag is taken as its library default.
    uint16_t photometric = 0, planar = PLANARCONFIG_CONTIG, extraCount = 0;
    uint16_t* extraTypes = nullptr;
    if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) != 1) return false;
    if (photometric != PHOTOMETRIC_MINISBLACK && photometric != PHOTOMETRIC_MINISWHITE) return false;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    if (planar != PLANARCONFIG_CONTIG) return false;
    // Only the first extra sample decides; without an extra-samples tag the image has no alpha to
    // correct.
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes) != 1) return false;
    return extraCount >= 1 && extraTypes != nullptr && extraTypes[0] == EXTRASAMPLE_UNASSALPHA;
}

// No length check: callers test the data's length first, as detectFormat does with length > 12
// before reading "WEBP" at offset 8.
bool matches(const unsigned char* data, ssize_t offset, const char* text) {
    return std::memcmp(data + offset, text, std::strlen(text)) == 0;
}

// Assembled byte by byte so the headers' little-endian fields read the same on any host.
uint32_t readLE32(const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}


}  // namespace

// =============================================================================================

Image::Image() = default;

// Frees the pixel buffer; the mipmap table only points into it, so nothing else is released.
Image::~Image() { std::free(_data); }

// Returns the image to empty; _preMulti goes back to true, and in this file only the PVR version 2
// reader clears it.
void Image::resetData() {
    std::free(_data);
    _data = nullptr;
    _dataLen = 0;
    _width = _height = 0;
    _numberOfMipmaps = 0;
    _renderFormat = PF::NONE;
    _hasPremultipliedAlpha = false;
    _preMulti = true;
}

// The arguments are 64-bit so that width * height cannot overflow for any 32-bit size a header may
// hold; a width of four billion is refused by the side limit before the product matters.
bool Image::isSizeAllowed(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= MAX_DIMENSION && height <= MAX_DIMENSION &&
           width * height <= MAX_PIXELS;
}

bool Image::initWithImageFile(const std::string& path) {
    // The resolved path stays in _filePath even when reading fails.
    _filePath = FileUtils::getInstance()->fullPathForFilename(path);
    const Data data = FileUtils::getInstance()->getDataFromFile(_filePath);
    if (data.isNull()) {
        _error = "the file can't be read";
        return false;
    }
    return initWithImageData(data.getBytes(), data.getSize());
}

bool Image::initWithImageFileThreadSafe(const std::string& fullPath) {
    // Read directly: the file utilities keep a cache that belongs to the main thread.
    _filePath = fullPath;
    std::string bytes;
    // Anything other than Outcome::Read within kMaxFileSize, and an empty file, is refused with
    // the same message.
    if (RegularFile::read(fullPath, FileUtils::kMaxFileSize, bytes) != RegularFile::Outcome::Read || bytes.empty()) {
        _error = "the file can't be read";
        return false;
    }
    return initWithImageData(reinterpret_cast<const unsigned char*>(bytes.data()), ssize_t(bytes.size()));
}

bool Image::initWithImageData(const unsigned char* data, ssize_t length) {
    // Cleared first so that a message from an earlier load never survives into this one.
    _error.clear();
    if (data == nullptr || length < 1) {
        _error = "it holds no bytes";
        return false;
    }
    // Clears everything an earlier load left (pixels, mipmaps, format, premultiplied flag) before
    // any reader runs; readers count mipmaps up from the 0 set here.
    resetData();

    // What a decoder warned of on the way to a whole image is no error; a refusal it gave no
    // words for is told by its format.
    auto decoded = [this](bool ok) {
        // Traced: a PNG whose reader fails without a message gets "the PNG decoder refused it",
        // while bytes tried as TGA get "it is in none of the formats the engine reads".
        if (ok) {
            _error.clear();
        } else if (_error.empty()) {
            const char* decoder = decoderName(_fileType);
            _error = decoder != nullptr ? std::string("the ") + decoder + " decoder refused it"
                                        : "it is in none of the formats the engine reads";
        }
        return ok;
    };
    unsigned char* unpacked = nullptr;
    ssize_t unpackedLength = 0;
    // TKZ is tested before gzip; bytes with neither wrapper go straight to decode.
    if (ZipUtils::isTKZBuffer(data, length)) {
        unpackedLength = ZipUtils::inflateTKZBuffer(data, length, &unpacked);
    } else if (ZipUtils::isGZipBuffer(data, length)) {
        unpackedLength = ZipUtils::inflateMemory(data, length, &unpacked);
    } else {
        return decoded(decode(data, length));
    }
    // A wrapper that unpacks to nothing is refused with its own message and never reaches decode.
    if (unpacked == nullptr || unpackedLength <= 0) {
        std::free(unpacked);
        _error = "its compressed wrapper doesn't unpack";
        return false;
    }
    const bool ok = decoded(decode(unpacked, unpackedLength));
    // No reader keeps a pointer into its input (each copies or decodes into its own buffer), so
    // the unpacked bytes can be freed here.
    std::free(unpacked);
    return ok;
}

bool Image::decode(const unsigned char* data, ssize_t length) {
    // The detected format stays in _fileType for the error message, whether or not the reader
    // succeeds.
    _fileType = detectFormat(data, length);
    switch (_fileType) {
        case Format::PNG: return initWithPngData(data, length);
        case Format::JPG: return initWithJpgData(data, length);
        case Format::TIFF: return initWithTiffData(data, length);
        case Format::WEBP: return initWithWebpData(data, length);
        case Format::PVR: return initWithPVRData(data, length);
        case Format::ETC: return initWithETCData(data, length);
        case Format::S3TC: return initWithS3TCData(data, length);
        case Format::ATITC: return initWithATITCData(data, length);
        default: {
            // Bytes with no known signature are tried as TGA; a failed parse leaves the image
            // empty.
            sImageTGA* tga = tgaLoadBuffer(data, length);
            const bool ok = tga != nullptr && tga->status == TGA_OK && initWithTGAData(tga);
            // initWithTGAData takes imageData out of tga, so destroying tga here does not free the
            // pixels the image kept.
            tgaDestroy(tga);
            return ok;
        }
    }
}

// Checked in order, the first match winning, and each test first requires enough bytes for what it
// compares; any data starting with 0xFF 0xD8 counts as JPEG, whatever follows.
Image::Format Image::detectFormat(const unsigned char* data, ssize_t length) {
    static const unsigned char kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    if (data == nullptr || length <= 0) return Format::UNKNOWN;
    if (length > 8 && std::memcmp(data, kPngSignature, 8) == 0) return Format::PNG;
    if (length > 4 && data[0] == 0xFF && data[1] == 0xD8) return Format::JPG;
    if (length > 4 && (std::memcmp(data, "II\x2A\x00", 4) == 0 || std::memcmp(data, "MM\x00\x2A", 4) == 0)) {
        return Format::TIFF;
    }
    if (length > 12 && matches(data, 0, "RIFF") && matches(data, 8, "WEBP")) return Format::WEBP;
    // Version 2 carries its tag 44 bytes in, version 3 starts with kPvrV3Version; both need the
    // full 52-byte header.
    if (length >= 52 && (matches(data, 44, "PVR!") || readLE32(data) == 0x03525650)) return Format::PVR;
    if (length >= 16 && etc1_pkm_is_valid(data)) return Format::ETC;
    if (length >= 3 && matches(data, 0, "DDS")) return Format::S3TC;
    // The KTX identifier is compared from its second byte.
    if (length >= 4 && matches(data, 1, "KTX")) return Format::ATITC;
    return Format::UNKNOWN;
}

// The unnamed int is not used: the pixels are always taken as 4 bytes each, stored as RGBA8888.
bool Image::initWithRawData(const unsigned char* data, ssize_t length, int width, int height, int, bool premultiplied) {
    if (width <= 0 || height <= 0 || data == nullptr || !isSizeAllowed(width, height)) return false;
    const ssize_t bytes = ssize_t(width) * height * 4;
    // Bytes beyond width x height x 4 are ignored and fewer refuse the call; a 2 x 3 image copies
    // exactly 24 bytes.
    if (length < bytes) return false;
    resetData();
    _data = static_cast<unsigned char*>(std::malloc(bytes));
    if (_data == nullptr) return false;
    std::memcpy(_data, data, bytes);
    _dataLen = bytes;
    _width = width;
    _height = height;
    _renderFormat = PF::RGBA8888;
    _hasPremultipliedAlpha = premultiplied;
    _fileType = Format::RAW_DATA;
    return true;
}

// A format missing from the info table counts as having no alpha; NONE after a failed load gives
// false.
bool Image::hasAlpha() const {
    const auto& table = pixelFormatInfoMap();
    const auto found = table.find(_renderFormat);
    return found != table.end() && found->second.alpha;
}

// Looked up the same way as hasAlpha; an unknown format is reported as uncompressed.
bool Image::isCompressed() const {
    const auto& table = pixelFormatInfoMap();
    const auto found = table.find(_renderFormat);
    return found != table.end() && found->second.compressed;
}

void Image::premultipliedAlpha() {
    // Only RGBA8888 has an alpha channel to apply here; other formats are left as they are.
    if (_renderFormat != PF::RGBA8888 || _data == nullptr) return;
    premultiplyPixels(_data, size_t(_dataLen / 4));
    _hasPremultipliedAlpha = true;
}

// ---------------------------------------------------------------------------------------------

bool Image::initWithPngData(const unsigned char* data, ssize_t length) {
    // The signature is checked again here, so this reader refuses non-PNG bytes on its own.
    if (length < 8 || png_sig_cmp(data, 0, 8) != 0) return false;

    // &_error is the error pointer pngNote appends to, so libpng's words become the image's error.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &_error, pngErrorQuietly, pngWarnQuietly);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Locals that live across the jump are volatile or set before it.
    std::vector<png_bytep> rows;
    PngSource source{data, size_t(length), 0};
    // Every png_error comes back here, including the size refusal and the reader running out of
    // bytes; the partial pixel buffer is dropped and the read state destroyed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::free(_data);
        _data = nullptr;
        _dataLen = 0;
        return false;
    }
    // libpng refuses larger sides itself while reading the header; chunk allocations are capped at
    // 64 MiB.
    png_set_user_limits(png, MAX_DIMENSION, MAX_DIMENSION);
    png_set_chunk_malloc_max(png, 64 * 1024 * 1024);
    png_set_read_fn(png, &source, pngReaderCallback);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // Checked before the pixel buffer is sized, so rowBytes * height stays within what MAX_PIXELS
    // allows.
    if (!isSizeAllowed(width, height)) {
        char tooLarge[160];
        std::snprintf(tooLarge, sizeof tooLarge,
                      "its %u x %u pixels are more than an image may have (%d a side, %lld in all)",
                      static_cast<unsigned>(width), static_cast<unsigned>(height), MAX_DIMENSION,
                      static_cast<long long>(MAX_PIXELS));
        png_error(png, tooLarge);
    }
    int bitDepth = png_get_bit_depth(png, info);
    const int colorType = png_get_color_type(png, info);

    // 1, 2 and 4-bit grey becomes 8-bit; bitDepth is updated so the packing branch below skips it.
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
        bitDepth = 8;
    }
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    // A tRNS chunk becomes a real alpha channel: grey turns into grey+alpha, while RGB and palette
    // turn into RGBA.
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    // 16-bit samples are cut to 8; palettes under 8 bits are unpacked to one byte per index before
    // expansion.
    if (bitDepth == 16) {
        png_set_strip_16(png);
    } else if (bitDepth < 8) {
        png_set_packing(png);
    }
    // Lets png_read_image below de-interlace the passes itself.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    // Taken from the colour type after the transforms above, which leave only 8-bit grey, RGB,
    // grey+alpha or RGBA.
    switch (png_get_color_type(png, info)) {
        case PNG_COLOR_TYPE_GRAY: _renderFormat = PF::I8; break;
        case PNG_COLOR_TYPE_RGB: _renderFormat = PF::RGB888; break;
        case PNG_COLOR_TYPE_GRAY_ALPHA: _renderFormat = PF::AI88; break;
        case PNG_COLOR_TYPE_RGB_ALPHA: _renderFormat = PF::RGBA8888; break;
        default: break;
    }

    // The row size after the transforms: 100 pixels of RGBA give 400 bytes.
    const size_t rowBytes = png_get_rowbytes(png, info);
    _dataLen = ssize_t(rowBytes * height);
    _data = static_cast<unsigned char*>(std::malloc(size_t(_dataLen)));
    if (_data == nullptr) png_error(png, "out of memory");
    // Only RGBA is premultiplied; grey+alpha keeps straight alpha and reports
    // _hasPremultipliedAlpha false.
    const bool premultiply = _renderFormat == PF::RGBA8888;
    if (png_get_interlace_type(png, info) == PNG_INTERLACE_NONE) {
        // Row by row, so that each row is premultiplied while it is still in the cache.
        for (png_uint_32 y = 0; y < height; ++y) {
            png_bytep row = _data + y * rowBytes;
            png_read_row(png, row, nullptr);
            if (premultiply) premultiplyPixels(row, width);
        }
    } else {
        // Interlaced passes revisit every row, so pixels are premultiplied only after
        // png_read_image has completed them all.
        rows.resize(height);
        for (png_uint_32 y = 0; y < height; ++y) rows[y] = _data + y * rowBytes;
        png_read_image(png, rows.data());
        if (premultiply) premultiplyPixels(_data, size_t(width) * height);
    }
    // Reads the chunks after the image data, so an error there still fails the load.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);

    _width = int(width);
    _height = int(height);
    _hasPremultipliedAlpha = premultiply;
    return true;
}

bool Image::initWithJpgData(const unsigned char* data, ssize_t length) {
    jpeg_decompress_struct cinfo;
    JpegErrorManager jerr;
    jpeg_progress_mgr progress;
    // Kept outside the jump's reach: both are freed on every path.
    unsigned char* volatile row = nullptr;
    // Kept volatile so that the values assigned after setjmp are the ones the jump handler sees
    // and frees.
    unsigned char* volatile pixels = nullptr;

    cinfo.err = jpeg_std_error(&jerr.pub);
    jerr.pub.error_exit = jpegErrorExit;
    jerr.pub.output_message = jpegOutputNothing;
    jerr.pub.emit_message = jpegRefuseTruncation;
    // Any library call below that fails lands here through jpegErrorExit; the decompressor and
    // both buffers are released.
    if (setjmp(jerr.setjmpBuffer)) {
        jpeg_destroy_decompress(&cinfo);
        std::free(row);
        std::free(pixels);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    // libjpeg's working memory is capped at kMaxJpegMemory.
    cinfo.mem->max_memory_to_use = kMaxJpegMemory;
    // jpegLimitScans runs as the library reports progress, which is where the scan count is
    // checked.
    progress.progress_monitor = jpegLimitScans;
    cinfo.progress = &progress;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(length));
    // TRUE requires an image, not just tables; a failure here exits through the handler.
    jpeg_read_header(&cinfo, TRUE);
    // Refused before decompression starts, so no buffer is allocated from an oversized header.
    if (!isSizeAllowed(cinfo.image_width, cinfo.image_height)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }

    // Grey stays grey. Four-channel files are read as CMYK and turned into RGB below, since the
    // library does not convert them itself; everything else comes out as RGB.
    const bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    // CMYK output is kept only so that the loop below can convert it; all other colour spaces come
    // out as RGB.
    cinfo.out_color_space = grey ? JCS_GRAYSCALE : (cmyk ? JCS_CMYK : JCS_RGB);
    jpeg_start_decompress(&cinfo);

    const size_t width = cinfo.output_width, height = cinfo.output_height;
    const size_t inComponents = size_t(cinfo.output_components);
    const size_t outComponents = grey ? 1 : 3;
    // row holds one CMYK line for conversion; pixels holds the finished image at 1 or 3 bytes a
    // pixel.
    row = static_cast<unsigned char*>(std::malloc(width * inComponents));
    pixels = static_cast<unsigned char*>(std::malloc(width * height * outComponents));
    if (row == nullptr || pixels == nullptr) {
        jpeg_destroy_decompress(&cinfo);
        std::free(row);
        std::free(pixels);
        return false;
    }
    // One scanline per call; lines that need no conversion land directly in their place in pixels.
    while (cinfo.output_scanline < cinfo.output_height) {
        unsigned char* out = pixels + size_t(cinfo.output_scanline) * width * outComponents;
        JSAMPROW target = cmyk ? row : out;
        jpeg_read_scanlines(&cinfo, &target, 1);
        if (cmyk) {
            // Stored inverted, as four-channel JPEG files are: each colour is the ink times K.
            for (size_t x = 0; x < width; ++x) {
                const unsigned char* p = row + x * 4;
                // Traced: stored (200, 100, 0) with K 128 gives (200 x 128 / 255, 100 x 128 / 255,
                // 0) = (100, 50, 0).
                out[x * 3 + 0] = static_cast<unsigned char>(p[0] * p[3] / 255);
                out[x * 3 + 1] = static_cast<unsigned char>(p[1] * p[3] / 255);
                out[x * 3 + 2] = static_cast<unsigned char>(p[2] * p[3] / 255);
            }
        }
    }
    // pixels becomes _data; only the conversion line is freed.
    jpeg_destroy_decompress(&cinfo);
    std::free(row);

    _data = pixels;
    _dataLen = ssize_t(width * height * outComponents);
    _width = int(width);
    _height = int(height);
    _renderFormat = grey ? PF::I8 : PF::RGB888;
    _hasPremultipliedAlpha = false;
    return true;
}

bool Image::initWithTiffData(const unsigned char* data, ssize_t length) {
    // The buffer is read in place: TIFFClientOpenExt gets the callbacks above instead of a file.
    TiffSource source{data, toff_t(length), 0};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) return false;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxTiffAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffQuietly, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffQuietly, nullptr);
    // The name given here only labels the library's messages.
    TIFF* tif = TIFFClientOpenExt("file.tif", "r", &source, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize,
                                  tiffMap, tiffUnmap, options);
    TIFFOpenOptionsFree(options);
    if (tif == nullptr) return false;

    uint32_t width = 0, height = 0;
    // A missing tag leaves 0, which isSizeAllowed refuses.
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    if (!isSizeAllowed(width, height)) {
        TIFFClose(tif);
        return false;
    }
    const size_t pixels = size_t(width) * height;
    // One packed 32-bit word per pixel from libtiff's own allocator, beside the RGBA copy kept as
    // _data.
    auto* raster = static_cast<uint32_t*>(_TIFFmalloc(tmsize_t(pixels * sizeof(uint32_t))));
    _data = static_cast<unsigned char*>(std::malloc(pixels * 4));
    // Oriented top-left, so row 0 is the image's top whatever orientation the file records.
    bool ok = raster != nullptr && _data != nullptr &&
              TIFFReadRGBAImageOriented(tif, width, height, raster, ORIENTATION_TOPLEFT, 0) != 0;
    if (ok) {
        // The raster holds one packed word per pixel with red in the low byte: RGBA in memory on
        // little-endian machines, spelled out here so that it holds on any.
        for (size_t i = 0; i < pixels; ++i) {
            const uint32_t word = raster[i];
            _data[i * 4 + 0] = static_cast<unsigned char>(TIFFGetR(word));
            _data[i * 4 + 1] = static_cast<unsigned char>(TIFFGetG(word));
            _data[i * 4 + 2] = static_cast<unsigned char>(TIFFGetB(word));
            _data[i * 4 + 3] = static_cast<unsigned char>(TIFFGetA(word));
        }
        _dataLen = ssize_t(pixels * 4);
        _width = int(width);
        _height = int(height);
        _renderFormat = PF::RGBA8888;
        // The library premultiplies unassociated alpha for colour images, but hands interleaved
        // grey+alpha back straight; those are premultiplied here, so every TIFF arrives
        // premultiplied as textures and sprites expect.
        if (hasStraightGreyAlpha(tif)) premultiplyPixels(_data, pixels);
        // Set for every TIFF, whichever branch above ran.
        _hasPremultipliedAlpha = true;
    } else {
        std::free(_data);
        _data = nullptr;
    }
    if (raster != nullptr) _TIFFfree(raster);
    TIFFClose(tif);
    return ok;
}

bool Image::initWithWebpData(const unsigned char* data, ssize_t length) {
    WebPDecoderConfig config;
    if (WebPInitDecoderConfig(&config) == 0) return false;
    // Only the header is read here, for the size and features.
    if (WebPGetFeatures(data, size_t(length), &config.input) != VP8_STATUS_OK) return false;
    if (config.input.width == 0 || config.input.height == 0) return false;
    if (!isSizeAllowed(config.input.width, config.input.height)) return false;

    const size_t width = size_t(config.input.width), height = size_t(config.input.height);
    // Decoded straight into _data: with is_external_memory set, WebPDecode writes into the given
    // buffer at the given stride, width x 4.
    _dataLen = ssize_t(width * height * 4);
    _data = static_cast<unsigned char*>(std::malloc(size_t(_dataLen)));
    if (_data == nullptr) {
        _dataLen = 0;
        return false;
    }
    config.output.colorspace = MODE_RGBA;
    config.output.u.RGBA.rgba = _data;
    config.output.u.RGBA.stride = int(width * 4);
    config.output.u.RGBA.size = size_t(_dataLen);
    config.output.is_external_memory = 1;
    // A failed decode frees the output state and the pixel buffer, leaving the image empty.
    if (WebPDecode(data, size_t(length), &config) != VP8_STATUS_OK) {
        WebPFreeDecBuffer(&config.output);
        std::free(_data);
        _data = nullptr;
        _dataLen = 0;
        return false;
    }
    WebPFreeDecBuffer(&config.output);
    _width = int(width);
    _height = int(height);
    // Alpha stays straight: _hasPremultipliedAlpha keeps the false that resetData gave it.
    _renderFormat = PF::RGBA8888;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Compressed containers. Every size, count and offset in their headers is checked against the
// bytes actually present before anything is allocated, so a hostile header can only be refused.

// One level of a DDS or KTX file: its size and where its blocks lie in the file.
struct BlockLevel {
    // Level 0 is the full image; each following level is half as large on each side.
    int width, height;
    // 64-bit, so the bounds checks against the file's length cannot overflow.
    int64_t offset, length;
};

namespace {

// A PVR header of either version is 52 bytes; version 3 follows it with its metadata.
constexpr ssize_t kPvrHeaderSize = 52;
constexpr uint32_t kPvrV3Version = 0x03525650;
// The 4-byte DDS magic plus its 124-byte header; level 0's blocks begin here.
constexpr ssize_t kDdsHeaderSize = 128;
// The fixed KTX header; key/value data follows it before the first level.
constexpr ssize_t kKtxHeaderSize = 64;

// Two little-endian halves, low word first.
uint64_t readLE64(const unsigned char* p) { return uint64_t(readLE32(p)) | (uint64_t(readLE32(p + 4)) << 32); }

// 0 is not a power of two; 64 & 63 = 0 passes, and 48 & 47 = 32 fails.
bool isPowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

bool isPvrtc(PF format) {
    return format == PF::PVRTC2 || format == PF::PVRTC2A || format == PF::PVRTC4 || format == PF::PVRTC4A;
}

// A format without an entry in the texture table is refused even when the file names it.
bool hasTextureRow(PF format) { return pixelFormatInfoMap().count(format) != 0; }

// Maps the low byte of version 2's word at offset 16; unlisted values give NONE, which the reader
// refuses.
PF pvrV2Format(uint32_t pixelType) {
    switch (pixelType) {
        case 0x10: return PF::RGBA4444;
        case 0x11: return PF::RGB5A1;
        case 0x12: return PF::RGBA8888;
        case 0x13: return PF::RGB565;
        case 0x15: return PF::RGB888;
        case 0x16: return PF::I8;
        case 0x17: return PF::AI88;
        case 0x18: return PF::PVRTC2A;
        case 0x19: return PF::PVRTC4A;
        case 0x1A: return PF::BGRA8888;
        case 0x1B: return PF::A8;
        default: return PF::NONE;
    }
}

// Maps version 3's 64-bit pixel format; unlisted codes give NONE.
PF pvrV3Format(uint64_t pixelFormat) {
    switch (pixelFormat) {
        case 0: return PF::PVRTC2;
        case 1: return PF::PVRTC2A;
        case 2: return PF::PVRTC4;
        case 3: return PF::PVRTC4A;
        case 0x0808080861726762ULL: return PF::BGRA8888;
        case 0x0808080861626772ULL: return PF::RGBA8888;
        case 0x0404040461626772ULL: return PF::RGBA4444;
        case 0x0105050561626772ULL: return PF::RGB5A1;
        case 0x0005060500626772ULL: return PF::RGB565;
        case 0x0008080800626772ULL: return PF::RGB888;
        case 0x0000000800000061ULL: return PF::A8;
        case 0x000000080000006CULL: return PF::I8;
        case 0x000008080000616CULL: return PF::AI88;
        default: return PF::NONE;
    }
}

// The bytes of one PVR level: PVRTC in blocks of 8 x 4 (2 bpp) or 4 x 4 (4 bpp) pixels, other
// formats pixel by pixel, at least 2 blocks each way.
int64_t pvrLevelBytes(PF format, int64_t width, int64_t height) {
    // Uncompressed formats count as one-pixel blocks.
    int64_t blockWidth = 1, blockHeight = 1;
    if (format == PF::PVRTC2 || format == PF::PVRTC2A) {
        blockWidth = 8;
        blockHeight = 4;
    } else if (format == PF::PVRTC4 || format == PF::PVRTC4A) {
        blockWidth = 4;
        blockHeight = 4;
    }
    // Traced for PVRTC4 at 256 x 256: 64 x 64 blocks of 4 x 4 x 4 / 8 = 8 bytes, 32768 in all; at
    // 4 x 4 the two-block floor gives 2 x 2 blocks, 32 bytes.
    const int64_t blocks = std::max<int64_t>(width / blockWidth, 2) * std::max<int64_t>(height / blockHeight, 2);
    return blocks * (blockWidth * blockHeight * bitsPerPixelForFormat(format) / 8);
}

// The levels of a block-compressed image, from the first level's blocks at `firstOffset`, each
// next one `gap` bytes after the end of the one before. Levels halve (never below 1) and end after
// `count` or after the 1 x 1 level. False when any level's blocks would lie past `fileLength`.
bool walkBlockLevels(int width, int height, uint32_t count, int blockSize, int64_t firstOffset, int64_t gap,
                     int64_t fileLength, std::vector<BlockLevel>* levels) {
    // A count of 0 still reads one level.
    if (count == 0) count = 1;
    int64_t offset = firstOffset;
    // Levels stop at MAX_MIPMAPS however many the header claims.
    for (uint32_t i = 0; i < count && int(levels->size()) < Image::MAX_MIPMAPS; ++i) {
        const int64_t length = compressedBlockBytes(width, height, blockSize);
        // Checked against the bytes remaining, so offset + length cannot overflow.
        if (offset < 0 || offset > fileLength || length > fileLength - offset) return false;
        levels->push_back({width, height, offset, length});
        // The 1 x 1 level ends the chain even when the header claims more levels.
        if (width == 1 && height == 1) break;
        // gap is 0 for DDS and 4 for KTX, whose levels each carry a size field.
        offset += length + gap;
        width = std::max(width / 2, 1);
        // Traced: 256 x 64 continues 128 x 32, 64 x 16, 32 x 8, 16 x 4, 8 x 2, 4 x 1, 2 x 1, 1 x
        // 1.
        height = std::max(height / 2, 1);
    }
    return true;
}

}  // namespace

bool Image::initWithPVRData(const unsigned char* data, ssize_t length) {
    // Version 2 is tried first; when it refuses, version 3 starts again from a reset image.
    return initWithPVRv2Data(data, length) || initWithPVRv3Data(data, length);
}

// Lays levels end to end until the header's data length is used up; the last level is clipped to
// what remains and is still accepted if it covers the pixels it needs.
bool Image::recordPvrLevels(int64_t dataLength) {
    int64_t offset = 0;
    int64_t width = _width, height = _height;
    while (offset < dataLength) {
        if (_renderFormat == PF::BGRA8888 && !Configuration::getInstance()->supportsBGRA8888()) return false;
        // Data holding more levels than the table takes refuses the image.
        if (_numberOfMipmaps == MAX_MIPMAPS) return false;
        const int64_t length = std::min(pvrLevelBytes(_renderFormat, width, height), dataLength - offset);
        // A level cut shorter than its pixels would be uploaded from bytes past its end.
        if (length < uncompressedLevelNeed(_renderFormat, width, height)) return false;
        // Mipmap addresses point into _data, so they stay valid only while _data does.
        _mipmaps[_numberOfMipmaps].address = _data + offset;
        _mipmaps[_numberOfMipmaps].len = int32_t(length);
        ++_numberOfMipmaps;
        offset += length;
        width = std::max<int64_t>(width / 2, 1);
        height = std::max<int64_t>(height / 2, 1);
    }
    return true;
}

bool Image::initWithPVRv2Data(const unsigned char* data, ssize_t length) {
    if (length < kPvrHeaderSize || !matches(data, 44, "PVR!")) return false;
    // Version 2 files do not say whether they are premultiplied: the texture asks the
    // process-wide flag.
    _preMulti = false;
    Configuration* configuration = Configuration::getInstance();
    // Version 2 stores the height before the width, at offsets 4 and 8.
    const uint32_t height = readLE32(data + 4), width = readLE32(data + 8);
    if (!isSizeAllowed(width, height)) return false;
    // Non-power-of-two sides need GPU support for them.
    if (!configuration->supportsNPOT() && (!isPowerOfTwo(width) || !isPowerOfTwo(height))) return false;
    const PF format = pvrV2Format(readLE32(data + 16) & 0xFF);
    if (format == PF::NONE || !hasTextureRow(format)) return false;
    if (isPvrtc(format) && !configuration->supportsPVRTC()) return false;
    const int64_t dataLength = readLE32(data + 20);
    const int64_t available = length - kPvrHeaderSize;
    // The pixels of an uncompressed image are uploaded from its data even without levels.
    if (dataLength > available || available < uncompressedLevelNeed(format, width, height)) return false;

    // Every byte after the header is kept, even past dataLength; at least one byte is allocated so
    // an empty body still gives a buffer.
    _data = static_cast<unsigned char*>(std::malloc(size_t(std::max<int64_t>(available, 1))));
    if (_data == nullptr) return false;
    std::memcpy(_data, data + kPvrHeaderSize, size_t(available));
    _dataLen = available;
    _renderFormat = format;
    _width = int(width);
    _height = int(height);
    _numberOfMipmaps = 0;
    // A failed level walk empties the image again, restoring _preMulti to true.
    if (!recordPvrLevels(dataLength)) {
        resetData();
        return false;
    }
    return true;
}

bool Image::initWithPVRv3Data(const unsigned char* data, ssize_t length) {
    if (length < kPvrHeaderSize || readLE32(data) != kPvrV3Version) return false;
    // Clears whatever a refused version 2 attempt left, _preMulti included.
    resetData();
    Configuration* configuration = Configuration::getInstance();
    const PF format = pvrV3Format(readLE64(data + 8));
    if (format == PF::NONE || !hasTextureRow(format)) return false;
    if (isPvrtc(format) && !configuration->supportsPVRTC()) return false;
    const uint32_t height = readLE32(data + 24), width = readLE32(data + 28);
    if (!isSizeAllowed(width, height)) return false;
    const int64_t metadataLength = readLE32(data + 48);
    // The metadata must fit inside the file; otherwise dataOffset would point past its end.
    if (metadataLength > length - kPvrHeaderSize) return false;
    const int64_t dataOffset = kPvrHeaderSize + metadataLength;
    const int64_t available = length - dataOffset;
    const uint32_t mipmapCount = readLE32(data + 44);
    // A count over MAX_MIPMAPS is refused outright rather than clipped; a count of 0 passes with
    // no levels recorded.
    if (mipmapCount > uint32_t(MAX_MIPMAPS)) return false;
    if (available < uncompressedLevelNeed(format, width, height)) return false;

    _data = static_cast<unsigned char*>(std::malloc(size_t(std::max<int64_t>(available, 1))));
    if (_data == nullptr) return false;
    std::memcpy(_data, data + dataOffset, size_t(available));
    _dataLen = available;
    _renderFormat = format;
    // Version 3 records premultiplication in the flags word at offset 4, as the bit of value 2.
    _hasPremultipliedAlpha = (readLE32(data + 4) & 2) != 0;
    _width = int(width);
    _height = int(height);
    _numberOfMipmaps = 0;

    int64_t offset = 0;
    int64_t levelWidth = width, levelHeight = height;
    for (uint32_t i = 0; i < mipmapCount; ++i) {
        if (format == PF::BGRA8888 && !configuration->supportsBGRA8888()) break;
        const int64_t levelLength = pvrLevelBytes(format, levelWidth, levelHeight);
        // Every level must be there in full: a cut level would be uploaded from bytes the file
        // does not hold.
        if (levelLength > available - offset) break;
        _mipmaps[i].address = _data + offset;
        _mipmaps[i].len = int32_t(levelLength);
        _numberOfMipmaps = int(i) + 1;
        offset += levelLength;
        levelWidth = std::max<int64_t>(levelWidth / 2, 1);
        levelHeight = std::max<int64_t>(levelHeight / 2, 1);
    }
    // Stopping early for any reason fails the whole image: every level the header counts must be
    // recorded.
    if (_numberOfMipmaps != int(mipmapCount)) {
        resetData();
        return false;
    }
    return true;
}

bool Image::initWithETCData(const unsigned char* data, ssize_t length) {
    if (length < ETC_PKM_HEADER_SIZE || !etc1_pkm_is_valid(data)) return false;
    const uint32_t width = etc1_pkm_get_width(data), height = etc1_pkm_get_height(data);
    if (width == 0 || height == 0 || !isSizeAllowed(width, height)) return false;
    // No texture format exists for ETC1 blocks here, so they are always decoded.
    if (Configuration::getInstance()->supportsETC()) return false;
    // Every encoded block must lie after the header before the output is allocated.
    if (int64_t(etc1_get_encoded_data_size(width, height)) > length - ETC_PKM_HEADER_SIZE) return false;

    // Decoded at 3 bytes a pixel, as RGB888 with rows width x 3 apart.
    const ssize_t outputLength = ssize_t(width) * height * 3;
    _data = static_cast<unsigned char*>(std::malloc(size_t(outputLength)));
    if (_data == nullptr) return false;
    if (etc1_decode_image(data + ETC_PKM_HEADER_SIZE, _data, width, height, 3, width * 3) != 0) {
        resetData();
        return false;
    }
    _dataLen = outputLength;
    _width = int(width);
    _height = int(height);
    _renderFormat = PF::RGB888;
    return true;
}

bool Image::initWithBlockLevels(const unsigned char* data, const std::vector<BlockLevel>& levels, bool onGpu,
                                PF gpuFormat, int decodeFlag, bool atc) {
    _width = levels.front().width;
    _height = levels.front().height;
    // With GPU support the blocks are uploaded as they are; otherwise each level is decoded to
    // RGBA here.
    if (onGpu) {
        // One copy from the first level's blocks to the end of the last level's.
        const int64_t first = levels.front().offset;
        // The range includes KTX's size fields between levels, which the mipmap addresses skip
        // over.
        const int64_t end = levels.back().offset + levels.back().length;
        _data = static_cast<unsigned char*>(std::malloc(size_t(std::max<int64_t>(end - first, 1))));
        if (_data == nullptr) return false;
        std::memcpy(_data, data + first, size_t(end - first));
        _dataLen = end - first;
        for (const BlockLevel& level : levels) {
            _mipmaps[_numberOfMipmaps].address = _data + (level.offset - first);
            _mipmaps[_numberOfMipmaps].len = int32_t(level.length);
            ++_numberOfMipmaps;
        }
        // A single level is uploaded from the data as a whole.
        if (levels.size() == 1) _dataLen = levels.front().length;
        _renderFormat = gpuFormat;
        return true;
    }

    int64_t total = 0;
    // Traced: levels of 8 x 8, 4 x 4, 2 x 2 and 1 x 1 need 256 + 64 + 16 + 4 = 340 bytes.
    for (const BlockLevel& level : levels) total += int64_t(level.width) * level.height * 4;
    // Zeroed before the decoders write into it.
    _data = static_cast<unsigned char*>(std::calloc(size_t(total), 1));
    if (_data == nullptr) return false;
    _dataLen = total;
    int64_t offset = 0;
    for (const BlockLevel& level : levels) {
        unsigned char* out = _data + offset;
        // The S3TC flag also tells the ATC decoder which block kind it reads.
        const auto flag = static_cast<S3TCDecodeFlag>(decodeFlag);
        if (atc) {
            atitc_decode(data + level.offset, out, level.width, level.height, flag);
        } else {
            s3tc_decode(data + level.offset, out, level.width, level.height, flag);
        }
        const int64_t levelBytes = int64_t(level.width) * level.height * 4;
        _mipmaps[_numberOfMipmaps].address = out;
        _mipmaps[_numberOfMipmaps].len = int32_t(levelBytes);
        ++_numberOfMipmaps;
        offset += levelBytes;
    }
    _renderFormat = PF::RGBA8888;
    return true;
}

bool Image::initWithS3TCData(const unsigned char* data, ssize_t length) {
    if (length < kDdsHeaderSize) return false;
    // DDS stores the height before the width, at offsets 12 and 16.
    const uint32_t height = readLE32(data + 12), width = readLE32(data + 16);
    if (!isSizeAllowed(width, height)) return false;
    int blockSize = 0, flag = 0;
    PF format = PF::NONE;
    // The four-character code at offset 84 picks the block kind: DXT1 blocks take 8 bytes, DXT3
    // and DXT5 take 16.
    if (matches(data, 84, "DXT1")) {
        blockSize = 8, flag = DXT1, format = PF::S3TC_DXT1;
    } else if (matches(data, 84, "DXT3")) {
        blockSize = 16, flag = DXT3, format = PF::S3TC_DXT3;
    } else if (matches(data, 84, "DXT5")) {
        blockSize = 16, flag = DXT5, format = PF::S3TC_DXT5;
    } else {
        return false;
    }
    std::vector<BlockLevel> levels;
    // Levels start just after the 128-byte header and follow each other with no gap; the count
    // comes from offset 28.
    if (!walkBlockLevels(int(width), int(height), readLE32(data + 28), blockSize, kDdsHeaderSize, 0, length,
                         &levels)) {
        return false;
    }
    // The blocks go to the GPU as they are when it supports S3TC; otherwise they are decoded to
    // RGBA.
    return initWithBlockLevels(data, levels, Configuration::getInstance()->supportsS3TC(), format, flag, false);
}

bool Image::initWithATITCData(const unsigned char* data, ssize_t length) {
    if (length < kKtxHeaderSize) return false;
    // KTX keeps the internal format at 28, the width and height at 36 and 40, the level count at
    // 56 and the key/value length at 60.
    const uint32_t internalFormat = readLE32(data + 28);
    const uint32_t width = readLE32(data + 36), height = readLE32(data + 40);
    if (!isSizeAllowed(width, height)) return false;
    int blockSize = 0, flag = 0;
    PF format = PF::NONE;
    switch (internalFormat) {
        case 0x8C92: blockSize = 8, flag = DXT1, format = PF::ATC_RGB; break;
        case 0x8C93: blockSize = 16, flag = DXT3, format = PF::ATC_EXPLICIT_ALPHA; break;
        case 0x87EE: blockSize = 16, flag = DXT5, format = PF::ATC_INTERPOLATED_ALPHA; break;
        default: return false;
    }
    // Each level's blocks follow its own 4-byte image-size field.
    const int64_t firstOffset = kKtxHeaderSize + int64_t(readLE32(data + 60)) + 4;
    std::vector<BlockLevel> levels;
    // Each following level lies 4 bytes past the end of the one before, skipping its size field.
    if (!walkBlockLevels(int(width), int(height), readLE32(data + 56), blockSize, firstOffset, 4, length, &levels)) {
        return false;
    }
    return initWithBlockLevels(data, levels, Configuration::getInstance()->supportsATITC(), format, flag, true);
}

bool Image::initWithTGAData(sImageTGA* tga) {
    // A parse that produced no pixels is refused.
    if (tga == nullptr || tga->imageData == nullptr) return false;
    PF format = PF::NONE;
    // Types 2 and 10 are true-colour, uncompressed and run-length; type 3 is uncompressed grey,
    // taken only at 8 bits.
    if (tga->type == 2 || tga->type == 10) {
        if (tga->pixelDepth == 32) format = PF::RGBA8888;
        if (tga->pixelDepth == 24) format = PF::RGB888;
        if (tga->pixelDepth == 16) format = PF::RGB5A1;  // the reader has already repacked the words
    } else if (tga->type == 3 && tga->pixelDepth == 8) {
        format = PF::I8;
    }
    if (format == PF::NONE) {
        // On an unsupported depth the pixels are freed here and taken out of tga, so destroying it
        // later finds nothing to free.
        std::free(tga->imageData);
        tga->imageData = nullptr;
        return false;
    }
    _renderFormat = format;
    _width = tga->width;
    _height = tga->height;
    // Ownership of the pixel buffer moves from tga to the image.
    _data = tga->imageData;
    tga->imageData = nullptr;
    // Traced: 64 x 32 at 24 bits gives 64 x 32 x 24 / 8 = 6144 bytes.
    _dataLen = ssize_t(_width) * _height * tga->pixelDepth / 8;
    _fileType = Format::TGA;
    _hasPremultipliedAlpha = false;
    return true;
}

// ---------------------------------------------------------------------------------------------

bool Image::saveToFile(const std::string& path, bool toRGB) {
    // Only 8-bit RGBA and RGB can be written.
    if (_data == nullptr || (_renderFormat != PF::RGBA8888 && _renderFormat != PF::RGB888)) return false;
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // Any name containing ".png", in any case (Shot.PNG included), is saved as PNG, with alpha
    // unless the image has none or toRGB asks for RGB; every other name is saved as JPEG.
    if (lower.find(".png") != std::string::npos) return saveImageToPNG(path, hasAlpha() && !toRGB);
    return saveImageToJPG(path);
}

bool Image::saveImageToPNG(const std::string& path, bool withAlpha) {
    std::vector<unsigned char> encoded;
    // The source's bytes per pixel, which differ from what is written when alpha is dropped.
    const int inComponents = hasAlpha() ? 4 : 3;
    std::vector<unsigned char> row(size_t(_width) * (withAlpha ? 4 : 3));

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngErrorQuietly, pngWarnQuietly);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    // The jump target is set once info exists; any later png_error lands here and discards the
    // encoder.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &encoded, pngWriteToVector, pngFlushNothing);
    // Always 8 bits per sample and not interlaced, so each row is written once, top to bottom.
    png_set_IHDR(png, info, png_uint_32(_width), png_uint_32(_height), 8,
                 withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < _height; ++y) {
        const unsigned char* in = _data + size_t(y) * _width * inComponents;
        // Premultiplied RGBA written with alpha is first turned back to straight colours in row;
        // straight RGBA with alpha, and RGB, go out as they are; RGBA written without alpha is
        // copied into row at 3 bytes a pixel.
        if (withAlpha && _hasPremultipliedAlpha) {
            unpremultiplyPixels(in, row.data(), size_t(_width));
            png_write_row(png, row.data());
        } else if (withAlpha || inComponents == 3) {
            png_write_row(png, const_cast<png_bytep>(in));
        } else {
            for (int x = 0; x < _width; ++x) std::memcpy(&row[size_t(x) * 3], in + size_t(x) * 4, 3);
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Only a completely encoded image reaches the disk.
    return writeFileAtomically(path, encoded.data(), encoded.size());
}

bool Image::saveImageToJPG(const std::string& path) {
    jpeg_compress_struct cinfo;
    JpegErrorManager jerr;
    unsigned char* volatile encoded = nullptr;
    unsigned long encodedSize = 0;
    const int inComponents = hasAlpha() ? 4 : 3;
    // One RGB line: JPEG has no alpha, so an RGBA image loses it.
    std::vector<unsigned char> row(size_t(_width) * 3);

    cinfo.err = jpeg_std_error(&jerr.pub);
    jerr.pub.error_exit = jpegErrorExit;
    jerr.pub.output_message = jpegOutputNothing;
    if (setjmp(jerr.setjmpBuffer)) {
        jpeg_destroy_compress(&cinfo);
        std::free(encoded);
        return false;
    }
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    // jpeg_mem_dest allocates the buffer and grows it as needed; its final size arrives in
    // encodedSize.
    jpeg_mem_dest(&cinfo, &buffer, &encodedSize);
    cinfo.image_width = JDIMENSION(_width);
    cinfo.image_height = JDIMENSION(_height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // Highest quality, with TRUE keeping the quantisation tables within baseline JPEG's range.
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        const unsigned char* in = _data + size_t(cinfo.next_scanline) * _width * inComponents;
        // Copies each pixel's first three bytes, whether the source has 3 or 4 per pixel.
        for (int x = 0; x < _width; ++x) std::memcpy(&row[size_t(x) * 3], in + size_t(x) * inComponents, 3);
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&cinfo, &pointer, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The buffer is taken only once compression has finished and it holds the whole file.
    encoded = buffer;
    jpeg_destroy_compress(&cinfo);
    const bool ok = writeFileAtomically(path, encoded, encodedSize);
    std::free(encoded);
    return ok;
}

}  // namespace tovik
