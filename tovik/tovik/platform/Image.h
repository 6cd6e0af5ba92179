#pragma once
// A decoded image: pixels (or GPU-ready compressed blocks) with their width, height, pixel
// format, premultiplied state and mipmap levels.
//
// An image is filled once, from a file or from bytes in memory, whose format is detected from
// their first bytes (PNG, JPEG, TIFF, WebP, the compressed containers, and TGA as the fallback),
// optionally wrapped in TKZ or gzip. A texture is then made from it. Decoding touches no GL
// state, so it may run on the texture cache's loader thread. Images also save themselves as PNG
// or JPEG. Every decoder refuses images larger than MAX_DIMENSION per side or MAX_PIXELS in all,
// so a hostile or damaged file cannot make the engine allocate without bound.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tovik/base/Ref.h"
#include "tovik/platform/PixelFormat.h"

namespace tovik {

struct sImageTGA;
struct BlockLevel;

class Image : public Ref {
public:
    enum class Format : int32_t {
        JPG = 0,
        PNG = 1,
        TIFF = 2,
        WEBP = 3,
        PVR = 4,
        ETC = 5,
        S3TC = 6,
        ATITC = 7,
        TGA = 8,
        RAW_DATA = 9,
        UNKNOWN = 10,
    };

    static constexpr int MAX_MIPMAPS = 16;
    // Limits on what any decoder accepts: no texture in this engine comes near them.
    static constexpr int MAX_DIMENSION = 8192;
    static constexpr int64_t MAX_PIXELS = int64_t(4096) * 4096;

    Image();
    ~Image() override;

    // Reads the file found for `path` through the search paths and decodes it.
    bool initWithImageFile(const std::string& path);
    // The same with a path that is already full (no lookup); safe on the loader thread.
    bool initWithImageFileThreadSafe(const std::string& fullPath);
    // Unwraps TKZ or gzip, detects the format and decodes. False for anything it cannot decode.
    bool initWithImageData(const unsigned char* data, ssize_t length);
    // Copies width x height RGBA8888 pixels (`length` must cover them).
    bool initWithRawData(const unsigned char* data, ssize_t length, int width, int height, int bitsPerComponent,
                         bool premultiplied = false);

    // Writes RGBA8888 or RGB888 pixels as PNG (a path containing ".png", in any case) or JPEG at
    // full quality, atomically. A PNG keeps alpha unless `toRGB` is set; its alpha is straight,
    // so premultiplied pixels are divided back by their alpha as they are written. False when the
    // image has another format or the file cannot be written.
    bool saveToFile(const std::string& path, bool toRGB = true);

    // The format of the bytes, from their signature; UNKNOWN when none matches.
    static Format detectFormat(const unsigned char* data, ssize_t length);

    unsigned char* getData() const { return _data; }
    ssize_t getDataLen() const { return _dataLen; }
    Format getFileType() const { return _fileType; }
    PixelFormat getRenderFormat() const { return _renderFormat; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    int getNumberOfMipmaps() const { return _numberOfMipmaps; }
    _MipmapInfo* getMipmaps() { return _mipmaps; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    bool isPremultipliedAlphaKnown() const { return _preMulti; }
    const std::string& getFilePath() const { return _filePath; }
    // Why the last initWithImageFile or initWithImageData failed, in a few words (libpng's own
    // for a PNG: "Image width is zero in IHDR; Invalid IHDR data"); empty after one that
    // succeeded.
    const std::string& getError() const { return _error; }

    // From the pixel-format table for the render format; false for a format without a row.
    bool hasAlpha() const;
    bool isCompressed() const;

    // Multiplies the colour bytes of RGBA8888 data by their alpha: c = c x (a + 1) >> 8.
    void premultipliedAlpha();

    // Whether width x height is within the decoders' limits.
    static bool isSizeAllowed(int64_t width, int64_t height);

protected:
    bool initWithJpgData(const unsigned char* data, ssize_t length);
    bool initWithPngData(const unsigned char* data, ssize_t length);
    bool initWithTiffData(const unsigned char* data, ssize_t length);
    bool initWithWebpData(const unsigned char* data, ssize_t length);
    bool initWithPVRData(const unsigned char* data, ssize_t length);
    bool initWithETCData(const unsigned char* data, ssize_t length);
    bool initWithS3TCData(const unsigned char* data, ssize_t length);
    bool initWithATITCData(const unsigned char* data, ssize_t length);
    bool initWithPVRv2Data(const unsigned char* data, ssize_t length);
    bool initWithPVRv3Data(const unsigned char* data, ssize_t length);
    bool initWithTGAData(sImageTGA* tga);

    bool saveImageToPNG(const std::string& path, bool withAlpha);
    bool saveImageToJPG(const std::string& path);

    unsigned char* _data = nullptr;
    ssize_t _dataLen = 0;
    int _width = 0;
    int _height = 0;
    Format _fileType = Format::UNKNOWN;
    PixelFormat _renderFormat = PixelFormat::NONE;
    bool _hasPremultipliedAlpha = false;
    _MipmapInfo _mipmaps[MAX_MIPMAPS];
    int _numberOfMipmaps = 0;
    // False only for PVR version 2 files, whose premultiplication the texture takes from the
    // process-wide flag.
    bool _preMulti = true;
    std::string _filePath;
    std::string _error;

private:
    // Detects the format of unwrapped bytes and decodes them.
    bool decode(const unsigned char* data, ssize_t length);
    // Frees any earlier pixels so that a second init starts clean.
    void resetData();
    // Records the levels of PVR version 2 data until `dataLength` bytes are used up; false when a
    // level needs BGRA8888 support that is missing or more than MAX_MIPMAPS levels would be needed.
    bool recordPvrLevels(int64_t dataLength);
    // Fills the image from the levels of a DDS or KTX file: the blocks as they are (onGpu, in
    // `gpuFormat`), or decoded into RGBA8888 levels with `decodeFlag` (1, 3, 5) by the ATC decoder
    // (`atc`) or the S3TC one.
    bool initWithBlockLevels(const unsigned char* data, const std::vector<BlockLevel>& levels, bool onGpu,
                             PixelFormat gpuFormat, int decodeFlag, bool atc);
};

}  // namespace tovik
