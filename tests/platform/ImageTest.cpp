/*
 * Tests Image format detection, decoding, size limits and saving against files built in memory by
 * the fixtures and, for saved files, against libpng and libjpeg read directly. Each test decodes
 * into an ImageHolder that owns one reference to a fresh Image; decode and pixelsOf wrap
 * initWithImageData and the decoded buffer so cases compare whole byte vectors. Expected pixels
 * are written as the decoder should leave them: premultiplied RGBA where the format says so, TGA
 * rows top first, 16-bit TGA words converted. The hostile-input tests refuse every truncated
 * prefix and every oversized header, and the saving tests work in a scratch directory.
 */
#include "tovik/platform/Image.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "fixtures/ImageFixtures.h"
#include "platform/ScratchDirectory.h"
#include "tovik/platform/ImageTGA.h"
#include "tovik/renderer/Texture2D.h"

using tovik::Image;
using PF = tovik::Texture2D::PixelFormat;
using fixtures::Bytes;

namespace {

// Holds an image for one test; the reference is dropped at the end.
struct ImageHolder {
    // new Image() leaves the holder with the only reference, which the destructor drops;
    // operator-> lets tests call Image methods on the holder itself.
    Image* image = new Image();
    ~ImageHolder() { image->release(); }
    Image* operator->() const { return image; }
};

bool decode(ImageHolder& holder, const Bytes& bytes) {
    return holder->initWithImageData(bytes.data(), ssize_t(bytes.size()));
}

// Copies the decoded buffer so cases can compare it as a whole.
Bytes pixelsOf(const Image* image) { return Bytes(image->getData(), image->getData() + image->getDataLen()); }

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Copies `patch` into `base` at `offset`, first growing base with zero bytes when the patch runs
// past its end; withBytesAt(png, 8, {0}) is the 8-byte signature plus one byte.
Bytes withBytesAt(Bytes base, size_t offset, const Bytes& patch) {
    if (base.size() < offset + patch.size()) base.resize(offset + patch.size());
    std::copy(patch.begin(), patch.end(), base.begin() + offset);
    return base;
}

// Repeats one pixel's bytes `pixels` times: solid(9, {200, 100, 50, 128}) is 36 bytes.
Bytes solid(size_t pixels, const Bytes& pixel) {
    Bytes out;
    for (size_t i = 0; i < pixels; ++i) out.insert(out.end(), pixel.begin(), pixel.end());
    return out;
}

}  // namespace

// Each signature counts only with enough bytes behind it: the bare PNG signature, four JPEG bytes,
// a twelve-byte RIFF/WEBP header and a PVR v2 tag in 51 bytes all fall short, while 52 bytes
// suffice for either PVR version.
TEST(ImageDetectFormat, SignaturesAndTheirMinimumLengths) {
    const Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const Bytes riff = withBytesAt(Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0}, 8, {'W', 'E', 'B', 'P'});
    // Magic and version, a format word, encoded width and height 8 x 8, then width 7 and height 5,
    // each a big-endian 16-bit value.
    const Bytes pkm = {'P', 'K', 'M', ' ', '1', '0', 0, 0, 0, 8, 0, 8, 0, 7, 0, 5};
    Bytes pkmTooWide = pkm;
    pkmTooWide[9] = 12;  // encoded width 12 against a width of 7
    Bytes pvr3(52, 0);
    pvr3[0] = 0x50, pvr3[1] = 0x56, pvr3[2] = 0x52, pvr3[3] = 0x03;
    struct Case {
        const char* name;
        Bytes bytes;
        Image::Format expected;
    } cases[] = {
        {"png", withBytesAt(png, 8, {0}), Image::Format::PNG},
        {"png signature alone", png, Image::Format::UNKNOWN},
        {"jpeg", {0xFF, 0xD8, 0xFF, 0xE0, 0}, Image::Format::JPG},
        {"jpeg of four bytes", {0xFF, 0xD8, 0xFF, 0xE0}, Image::Format::UNKNOWN},
        {"tiff little-endian", {'I', 'I', 0x2A, 0, 8}, Image::Format::TIFF},
        {"tiff big-endian", {'M', 'M', 0, 0x2A, 0}, Image::Format::TIFF},
        {"webp", withBytesAt(riff, 12, {0}), Image::Format::WEBP},
        {"webp of twelve bytes", riff, Image::Format::UNKNOWN},
        {"pvr v2", withBytesAt(Bytes(52, 0), 44, {'P', 'V', 'R', '!'}), Image::Format::PVR},
        {"pvr v3", pvr3, Image::Format::PVR},
        {"pvr v2 tag in 51 bytes", withBytesAt(Bytes(51, 0), 44, {'P', 'V', 'R', '!'}), Image::Format::UNKNOWN},
        {"pkm", pkm, Image::Format::ETC},
        {"pkm encoded width 4 over", pkmTooWide, Image::Format::UNKNOWN},
        {"dds", {'D', 'D', 'S'}, Image::Format::S3TC},
        {"ktx", {0xAB, 'K', 'T', 'X'}, Image::Format::ATITC},
        {"ktx cut short", {0xAB, 'K', 'T'}, Image::Format::UNKNOWN},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, Image::Format::UNKNOWN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Image::detectFormat(c.bytes.data(), ssize_t(c.bytes.size())), c.expected) << c.name;
    }
}

TEST(ImagePng, ColourTypesGiveTheirPixelFormats) {
    // Worked values: 200 * (128 + 1) / 256 = 100.8 truncates to 100, and 100 and 50 give 50 and
    // 25. The palette case maps indices 0, 1, 2 to red, green, blue with tRNS alphas 0, 128 and,
    // lacking a third entry, 255, so green becomes 255 * 129 / 256 = 128. 2-bit grey 0x1B holds 0,
    // 1, 2, 3, each times 85.
    struct Case {
        const char* name;
        Bytes file;
        PF format;
        bool premultiplied;
        Bytes pixels;
    } cases[] = {
        {"rgba is premultiplied", fixtures::encodePng(2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {200, 100, 50, 128, 9, 8, 7, 255}),
         PF::RGBA8888, true, {100, 50, 25, 128, 9, 8, 7, 255}},
        {"interlaced rgba is premultiplied too",
         fixtures::encodeInterlacedPng(3, 3, PNG_COLOR_TYPE_RGB_ALPHA, solid(9, {200, 100, 50, 128})), PF::RGBA8888,
         true, solid(9, {100, 50, 25, 128})},
        {"palette with tRNS",
         fixtures::encodePng(3, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2}, {255, 0, 0, 0, 255, 0, 0, 0, 255}, {0, 128}),
         PF::RGBA8888, true, {0, 0, 0, 0, 0, 128, 0, 128, 0, 0, 255, 255}},
        {"palette without tRNS", fixtures::encodePng(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {1, 0}, {10, 20, 30, 40, 50, 60}),
         PF::RGB888, false, {40, 50, 60, 10, 20, 30}},
        {"16-bit grey keeps the high bytes", fixtures::encodePng(2, 1, PNG_COLOR_TYPE_GRAY, 16, {0x12, 0x34, 0xAB, 0xCD}),
         PF::I8, false, {0x12, 0xAB}},
        {"2-bit grey expands to 8 bits", fixtures::encodePng(4, 1, PNG_COLOR_TYPE_GRAY, 2, {0x1B}), PF::I8, false,
         {0, 85, 170, 255}},
        {"grey with alpha", fixtures::encodePng(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {10, 20, 30, 40}), PF::AI88, false,
         {10, 20, 30, 40}},
        {"rgb", fixtures::encodePng(1, 2, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6}), PF::RGB888, false,
         {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        ImageHolder image;
        ASSERT_TRUE(decode(image, c.file)) << c.name;
        EXPECT_EQ(image->getFileType(), Image::Format::PNG) << c.name;
        EXPECT_EQ(image->getRenderFormat(), c.format) << c.name;
        EXPECT_EQ(image->hasPremultipliedAlpha(), c.premultiplied) << c.name;
        EXPECT_EQ(pixelsOf(image.image), c.pixels) << c.name;
    }
}

TEST(ImageJpeg, ColourSpacesGiveRgbOrGrey) {
    struct Case {
        const char* name;
        Bytes file;
        PF format;
        Bytes pixel;  // every pixel of the flat image, within the codec's rounding
    } cases[] = {
        {"rgb", fixtures::encodeJpeg(9, 7, 3, solid(63, {200, 100, 50})), PF::RGB888, {200, 100, 50}},
        {"grey", fixtures::encodeJpeg(9, 7, 1, solid(63, {77})), PF::I8, {77}},
        // Inverted CMYK as four-channel files store it: each colour is the ink value times K / 255.
        {"cmyk", fixtures::encodeJpeg(9, 7, 4, solid(63, {255, 128, 0, 200})), PF::RGB888, {200, 100, 0}},
    };
    for (const Case& c : cases) {
        ImageHolder image;
        ASSERT_TRUE(decode(image, c.file)) << c.name;
        EXPECT_EQ(image->getFileType(), Image::Format::JPG) << c.name;
        EXPECT_EQ(image->getRenderFormat(), c.format) << c.name;
        EXPECT_EQ(image->getWidth(), 9);
        EXPECT_EQ(image->getHeight(), 7);
        ASSERT_EQ(image->getDataLen(), ssize_t(63 * c.pixel.size())) << c.name;
        EXPECT_FALSE(image->hasPremultipliedAlpha());
        // Each byte may differ by 2 levels, and the byte index modulo the pixel size picks the
        // channel it is compared with.
        for (size_t i = 0; i < size_t(image->getDataLen()); ++i) {
            ASSERT_NEAR(image->getData()[i], c.pixel[i % c.pixel.size()], 2) << c.name << " byte " << i;
        }
    }
}

TEST(ImageTiffAndWebp, DecodeToRgba) {
    // The third pixel is fully transparent with colour 1, 2, 3: TIFF premultiplies it to all zero,
    // and lossless WebP need not keep its colour, so the WebP checks skip bytes 8 to 11.
    const Bytes rgba = {200, 100, 50, 128, 0, 255, 0, 255, 1, 2, 3, 0, 40, 80, 120, 255};
    {
        ImageHolder image;
        ASSERT_TRUE(decode(image, fixtures::encodeTiffRgba(2, 2, rgba)));
        EXPECT_EQ(image->getFileType(), Image::Format::TIFF);
        EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
        // The library premultiplies unassociated alpha, and the image says so.
        EXPECT_TRUE(image->hasPremultipliedAlpha());
        const Bytes expected = {100, 50, 25, 128, 0, 255, 0, 255, 0, 0, 0, 0, 40, 80, 120, 255};
        const Bytes pixels = pixelsOf(image.image);
        ASSERT_EQ(pixels.size(), expected.size());
        // A tolerance of 1 covers the library's rounding when it premultiplies.
        for (size_t i = 0; i < pixels.size(); ++i) EXPECT_NEAR(pixels[i], expected[i], 1) << "byte " << i;
    }
    {
        ImageHolder image;
        ASSERT_TRUE(decode(image, fixtures::encodeWebpLossless(2, 2, rgba)));
        EXPECT_EQ(image->getFileType(), Image::Format::WEBP);
        EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
        EXPECT_FALSE(image->hasPremultipliedAlpha());
        // Lossless keeps every byte, except the colour of fully transparent pixels.
        Bytes pixels = pixelsOf(image.image);
        ASSERT_EQ(pixels.size(), rgba.size());
        EXPECT_EQ(Bytes(pixels.begin(), pixels.begin() + 8), Bytes(rgba.begin(), rgba.begin() + 8));
        EXPECT_EQ(Bytes(pixels.begin() + 12, pixels.end()), Bytes(rgba.begin() + 12, rgba.end()));
    }
}

// Grey+alpha comes back straight from the library; it is premultiplied like every other TIFF.
TEST(ImageTiffAndWebp, GreyAlphaTiffIsPremultiplied) {
    ImageHolder image;
    ASSERT_TRUE(decode(image, fixtures::encodeTiffGreyAlpha(2, 2, {200, 128, 255, 255, 0, 0, 100, 64})));
    EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
    EXPECT_TRUE(image->hasPremultipliedAlpha());
    // Grey 200 at alpha 128 premultiplies to 100 in each of R, G and B, grey 100 at alpha 64 to
    // 25, and alpha 0 to all zero.
    const Bytes expected = {100, 100, 100, 128, 255, 255, 255, 255, 0, 0, 0, 0, 25, 25, 25, 64};
    const Bytes pixels = pixelsOf(image.image);
    ASSERT_EQ(pixels.size(), expected.size());
    for (size_t i = 0; i < pixels.size(); ++i) EXPECT_NEAR(pixels[i], expected[i], 1) << "byte " << i;
}

TEST(ImageTga, TypesDepthsAndRowOrder) {
    // Two rows of two pixels, stored B, G, R, A.
    const Bytes bgra = {3, 2, 1, 4, 13, 12, 11, 14, 23, 22, 21, 24, 33, 32, 31, 34};
    // A bottom-origin file stores its bottom row first, so the same bytes read back with the two
    // rows swapped.
    const Bytes rgbaTopFirst = {1, 2, 3, 4, 11, 12, 13, 14, 21, 22, 23, 24, 31, 32, 33, 34};
    const Bytes rgbaBottomFirst = {21, 22, 23, 24, 31, 32, 33, 34, 1, 2, 3, 4, 11, 12, 13, 14};
    const Bytes bgr = {3, 2, 1, 13, 12, 11, 23, 22, 21, 33, 32, 31};
    // The 16-bit word 0x1234 holds red 4, green 17, blue 20 and a clear top bit; as RGB5A1 with
    // the alpha bit set that is 4 << 11 | 17 << 6 | 20 << 1 | 1 = 0x2469, stored as 0x69, 0x24.
    struct Case {
        const char* name;
        Bytes file;
        PF format;
        Bytes pixels;
    } cases[] = {
        {"32-bit top origin keeps its rows", fixtures::makeTga(2, 32, 2, 2, true, bgra), PF::RGBA8888, rgbaTopFirst},
        {"32-bit bottom origin is turned top first", fixtures::makeTga(2, 32, 2, 2, false, bgra), PF::RGBA8888,
         rgbaBottomFirst},
        {"run-length 24-bit", fixtures::makeTga(10, 24, 2, 2, true, bgr), PF::RGB888,
         {1, 2, 3, 11, 12, 13, 21, 22, 23, 31, 32, 33}},
        {"grey", fixtures::makeTga(3, 8, 2, 2, true, {5, 6, 7, 8}), PF::I8, {5, 6, 7, 8}},
        // No alpha bits in the descriptor: the top bit is padding and the pixel opaque.
        {"16-bit without alpha bits", fixtures::makeTga(2, 16, 1, 1, true, {0x34, 0x12}), PF::RGB5A1, {0x69, 0x24}},
    };
    for (const Case& c : cases) {
        ImageHolder image;
        ASSERT_TRUE(decode(image, c.file)) << c.name;
        EXPECT_EQ(image->getFileType(), Image::Format::TGA) << c.name;
        EXPECT_EQ(image->getRenderFormat(), c.format) << c.name;
        EXPECT_EQ(pixelsOf(image.image), c.pixels) << c.name;
    }

    // A run packet repeats one pixel; the identification field is skipped.
    Bytes runs = fixtures::makeTga(10, 24, 3, 1, true, {});
    // Byte 0 is the ID field length, so two ID bytes come before the packet 0x82: a run (top bit)
    // of 2 + 1 pixels of B 9, G 8, R 7.
    runs[0] = 2;
    runs.insert(runs.end(), {'i', 'd', 0x82, 9, 8, 7});
    ImageHolder repeated;
    ASSERT_TRUE(decode(repeated, runs));
    EXPECT_EQ(pixelsOf(repeated.image), (Bytes{7, 8, 9, 7, 8, 9, 7, 8, 9}));
}

// The file's A1R5G5B5 words come out as the RGB5A1 words the format declares, whatever the origin
// and packing.
TEST(ImageTga, SixteenBitWordsBecomeRgb5A1) {
    // All four combinations must yield the same top-first pixels.
    for (const bool topOrigin : {true, false}) {
        for (const bool runLength : {false, true}) {
            const std::string name = std::string(topOrigin ? "top" : "bottom") + (runLength ? " run-length" : " raw");
            ImageHolder image;
            ASSERT_TRUE(decode(image, fixtures::tga16Quad(topOrigin, runLength))) << name;
            EXPECT_EQ(image->getRenderFormat(), PF::RGB5A1) << name;
            EXPECT_FALSE(image->hasPremultipliedAlpha()) << name;
            ASSERT_EQ(image->getDataLen(), 8) << name;
            Bytes rgba;
            for (int i = 0; i < 4; ++i) {
                uint16_t word = 0;
                std::memcpy(&word, image->getData() + i * 2, 2);
                // Unpacks each RGB5A1 word into 8-bit channels, scaling 5 bits by 255 / 31 and
                // reading the low bit as alpha, so the result compares with the fixture's RGBA.
                for (const int shift : {11, 6, 1}) rgba.push_back(static_cast<unsigned char>(((word >> shift) & 31) * 255 / 31));
                rgba.push_back((word & 1) ? 255 : 0);
            }
            EXPECT_EQ(rgba, fixtures::tga16QuadTopFirst(topOrigin)) << name;
        }
    }
}

TEST(ImageTga, ReaderStatuses) {
    // Worked sizes: 17 bytes is one short of the 18-byte header; a 2 x 2 32-bit image needs 16
    // pixel bytes and gets 15; setting byte 14 to 2 makes a one-row run-length file claim two
    // rows.
    struct Case {
        const char* name;
        Bytes file;
        int status;
    } cases[] = {
        {"short header", Bytes(17, 0), tovik::TGA_ERROR_MEMORY},
        {"colour-mapped", fixtures::makeTga(1, 8, 1, 1, true, {0}), tovik::TGA_ERROR_INDEXED_COLOR},
        {"run-length grey", fixtures::makeTga(11, 8, 1, 1, true, {0}), tovik::TGA_ERROR_COMPRESSED_FILE},
        {"pixels missing", fixtures::makeTga(2, 32, 2, 2, true, Bytes(15, 0)), tovik::TGA_ERROR_READING_FILE},
        {"odd depth", fixtures::makeTga(2, 15, 1, 1, true, {0, 0}), tovik::TGA_ERROR_MEMORY},
        // One row of packets for an image two rows high.
        {"run-length data ends early", withBytesAt(fixtures::makeTga(10, 24, 2, 1, true, {1, 2, 3, 4, 5, 6}), 14, {2}),
         tovik::TGA_ERROR_READING_FILE},
        // 47 bytes claiming 2560 x 6144 run-length pixels: refused before any allocation.
        {"huge run-length image from a few bytes", withBytesAt(fixtures::makeTga(10, 24, 2560, 6144, false, {}), 18,
                                                                Bytes(29, 0xFF)),
         tovik::TGA_ERROR_READING_FILE},
        {"over the size limit", fixtures::makeTga(2, 8, Image::MAX_DIMENSION + 1, 1, true, {}), tovik::TGA_ERROR_MEMORY},
    };
    // Each broken file still yields a reader object carrying its status, and Image refuses the
    // same bytes.
    for (const Case& c : cases) {
        tovik::sImageTGA* tga = tovik::tgaLoadBuffer(c.file.data(), ssize_t(c.file.size()));
        ASSERT_NE(tga, nullptr);
        EXPECT_EQ(tga->status, c.status) << c.name;
        tovik::tgaDestroy(tga);
        ImageHolder image;
        EXPECT_FALSE(decode(image, c.file)) << c.name;
    }
    // A null buffer gives no reader at all rather than one with an error status.
    EXPECT_EQ(tovik::tgaLoadBuffer(nullptr, 10), nullptr);

    // A run that would pass the pixel count stops at it.
    Bytes overlong = fixtures::makeTga(10, 8, 2, 1, true, {});
    // The header is made for 8 bits and then set to 24; the single packet 0xFF is a run of 128
    // pixels of B 1, G 2, R 3, cut to the image's 2 pixels.
    overlong[16] = 24;
    overlong.insert(overlong.end(), {0xFF, 1, 2, 3});
    ImageHolder clipped;
    ASSERT_TRUE(decode(clipped, overlong));
    EXPECT_EQ(pixelsOf(clipped.image), (Bytes{3, 2, 1, 3, 2, 1}));
}

// Every prefix of every fixture fails.
TEST(ImageHostileInput, TruncatedFilesFailCleanly) {
    const Bytes rgba = solid(64, {10, 200, 30, 255});
    const struct {
        const char* name;
        Bytes file;
    } files[] = {
        {"png", fixtures::encodePng(8, 8, PNG_COLOR_TYPE_RGB_ALPHA, 8, rgba)},
        {"tiff", fixtures::encodeTiffRgba(8, 8, rgba)},
        {"webp", fixtures::encodeWebpLossless(8, 8, rgba)},
        {"tga", fixtures::makeTga(2, 32, 8, 8, true, rgba)},
        {"run-length tga", fixtures::makeTga(10, 32, 8, 8, true, rgba)},
        // The library would pad a short stream with grey; a cut file is refused instead.
        {"jpeg", fixtures::encodeJpeg(8, 8, 3, solid(64, {1, 2, 3}))},
        {"gzip-wrapped png", fixtures::gzip(fixtures::encodePng(8, 8, PNG_COLOR_TYPE_RGB_ALPHA, 8, rgba))},
        {"tkz-wrapped png", fixtures::tkz(fixtures::encodePng(8, 8, PNG_COLOR_TYPE_RGB_ALPHA, 8, rgba))},
    };
    for (const auto& f : files) {
        ImageHolder whole;
        ASSERT_TRUE(whole->initWithImageData(f.file.data(), ssize_t(f.file.size()))) << f.name;
        // Every length from 1 byte up to one short of the whole file is tried, each in a fresh
        // holder.
        for (size_t length = 1; length < f.file.size(); ++length) {
            ImageHolder image;
            EXPECT_FALSE(image->initWithImageData(f.file.data(), ssize_t(length))) << f.name << " cut to " << length;
        }
    }
    ImageHolder image;
    // A null buffer and a zero length are both refused.
    EXPECT_FALSE(image->initWithImageData(nullptr, 10));
    const unsigned char one = 0;
    EXPECT_FALSE(image->initWithImageData(&one, 0));
}

TEST(ImageHostileInput, DeclaredSizesOverTheLimitsAreRefused) {
    // Headers promising huge images, with hardly any data behind them.
    Bytes png = fixtures::encodePng(1, 1, PNG_COLOR_TYPE_GRAY, 8, {0});
    Bytes jpeg = fixtures::encodeJpeg(8, 8, 1, Bytes(64, 0));
    // The frame header's height and width follow its marker, length and precision.
    const unsigned char startOfFrame[] = {0xFF, 0xC0};
    const auto sof = std::search(jpeg.begin(), jpeg.end(), std::begin(startOfFrame), std::end(startOfFrame));
    ASSERT_NE(sof, jpeg.end());
    // The frame header is marker (2 bytes), length (2) and precision (1), so the height starts 5
    // bytes past the marker.
    const size_t at = size_t(sof - jpeg.begin()) + 5;
    jpeg[at] = 0x40, jpeg[at + 1] = 0x00;      // height 16384
    jpeg[at + 2] = 0x10, jpeg[at + 3] = 0x00;  // width 4096
    ImageHolder tallJpeg;
    EXPECT_FALSE(decode(tallJpeg, jpeg));

    // IHDR width at 16 (its CRC is then wrong; libpng checks the limit and the CRC alike).
    const Bytes wide = fixtures::encodePng(Image::MAX_DIMENSION + 1, 1, PNG_COLOR_TYPE_GRAY, 8,
                                           Bytes(Image::MAX_DIMENSION + 1, 0));
    ImageHolder widePng;
    EXPECT_FALSE(decode(widePng, wide));
    // At 1 bit per pixel a 4097-pixel row packs into 513 bytes; 4097 x 4097 passes the per-side
    // check but not the total pixel count, as isSizeAllowed(4097, 4096) shows below.
    const Bytes square = fixtures::encodePng(4097, 4097, PNG_COLOR_TYPE_GRAY, 1, Bytes(size_t(513) * 4097, 0));
    ImageHolder squarePng;
    EXPECT_FALSE(decode(squarePng, square)) << "over the pixel count though each side is allowed";
    // The holder that just refused a file still decodes a good one.
    EXPECT_TRUE(decode(squarePng, png));

    EXPECT_TRUE(Image::isSizeAllowed(4096, 4096));
    EXPECT_FALSE(Image::isSizeAllowed(4097, 4096));
    EXPECT_TRUE(Image::isSizeAllowed(Image::MAX_DIMENSION, 1));
    // A zero side is never allowed.
    EXPECT_FALSE(Image::isSizeAllowed(0, 1));
}

TEST(ImagePremultiply, ColourTimesAlphaPlusOneOver256) {
    // Each colour becomes colour * (alpha + 1) / 256, truncated: 200 at 128 gives 100; alpha 0
    // clears even 255; alpha 255 keeps 7 and 1; 90 at alpha 1 gives 90 * 2 / 256 = 0.
    const Bytes in = {200, 100, 50, 128, 255, 255, 255, 0, 255, 7, 1, 255, 90, 91, 92, 1};
    ImageHolder image;
    ASSERT_TRUE(image->initWithRawData(in.data(), ssize_t(in.size()), 2, 2, 8, false));
    EXPECT_FALSE(image->hasPremultipliedAlpha());
    image->premultipliedAlpha();
    EXPECT_TRUE(image->hasPremultipliedAlpha());
    EXPECT_EQ(pixelsOf(image.image), (Bytes{100, 50, 25, 128, 0, 0, 0, 0, 255, 7, 1, 255, 0, 0, 0, 1}));
}

TEST(ImageRawData, CopiesRgbaAndRefusesEmptySizes) {
    const Bytes in = {1, 2, 3, 4, 5, 6, 7, 8};
    ImageHolder image;
    // A zero width fails, and so do 8 bytes for 2 x 2 RGBA pixels, which need 16.
    EXPECT_FALSE(image->initWithRawData(in.data(), 8, 0, 2, 8, false));
    EXPECT_FALSE(image->initWithRawData(in.data(), 8, 2, 2, 8, false)) << "data shorter than 2 x 2 pixels";
    // The premultiplied flag is taken as given and the bytes are copied unchanged.
    ASSERT_TRUE(image->initWithRawData(in.data(), 8, 2, 1, 8, true));
    EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
    EXPECT_TRUE(image->hasPremultipliedAlpha());
    EXPECT_TRUE(image->hasAlpha());
    EXPECT_FALSE(image->isCompressed());
    EXPECT_EQ(pixelsOf(image.image), in);
}

class ImageSave : public ::testing::Test {
protected:
    std::string path(const char* name) const { return (dir / name).string(); }
    // The scratch directory is declared before dir, which is initialised from its path; members
    // are initialised in declaration order.
    tovik::testing::ScratchDirectory scratch;
    const std::filesystem::path dir{scratch.path()};
};

// manager must stay the first member: libjpeg hands the error handler a pointer to it, which is
// cast back to the whole struct to reach jump.
struct JpegErrorJump {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

void jumpOnJpegError(j_common_ptr info) { longjmp(reinterpret_cast<JpegErrorJump*>(info->err)->jump, 1); }

// The steps of every quantisation table of a JPEG file, read with libjpeg alone; empty when its
// header doesn't read. Full quality divides every coefficient by 1.
std::vector<unsigned> quantisationStepsOf(const Bytes& file) {
    JpegErrorJump error;
    jpeg_decompress_struct info{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jumpOnJpegError;
    jpeg_create_decompress(&info);
    // setjmp returns nonzero when jumpOnJpegError fires inside jpeg_read_header; the decompressor
    // is then destroyed and an empty list returned.
    if (setjmp(error.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    std::vector<unsigned> steps;
    // quant_tbl_ptrs has a slot per table number; unused slots are null and skipped.
    for (const JQUANT_TBL* table : info.quant_tbl_ptrs) {
        if (table == nullptr) continue;
        for (const UINT16 step : table->quantval) steps.push_back(step);
    }
    jpeg_destroy_decompress(&info);
    return steps;
}

TEST_F(ImageSave, PngKeepsAlphaUnlessToRgbAndJpegIsFullQuality) {
    const Bytes rgba = {200, 100, 50, 255, 10, 20, 30, 128, 0, 0, 0, 0, 255, 255, 255, 255};
    ImageHolder source;
    ASSERT_TRUE(source->initWithRawData(rgba.data(), 16, 2, 2, 8, false));

    // The upper-case extension still selects PNG.
    ASSERT_TRUE(source->saveToFile(path("shot.PNG"), false));
    ImageHolder withAlpha;
    ASSERT_TRUE(decode(withAlpha, readFile(path("shot.PNG"))));
    EXPECT_EQ(withAlpha->getRenderFormat(), PF::RGBA8888);

    // true drops alpha: the RGB file keeps each pixel's colour bytes unchanged, including those of
    // the transparent black pixel.
    ASSERT_TRUE(source->saveToFile(path("rgb.png"), true));
    ImageHolder withoutAlpha;
    ASSERT_TRUE(decode(withoutAlpha, readFile(path("rgb.png"))));
    EXPECT_EQ(withoutAlpha->getRenderFormat(), PF::RGB888);
    EXPECT_EQ(pixelsOf(withoutAlpha.image), (Bytes{200, 100, 50, 10, 20, 30, 0, 0, 0, 255, 255, 255}));

    ASSERT_TRUE(source->saveToFile(path("photo.jpg"), false));
    ImageHolder jpeg;
    ASSERT_TRUE(decode(jpeg, readFile(path("photo.jpg"))));
    EXPECT_EQ(jpeg->getFileType(), Image::Format::JPG);
    EXPECT_EQ(jpeg->getRenderFormat(), PF::RGB888);
    const std::vector<unsigned> steps = quantisationStepsOf(readFile(path("photo.jpg")));
    // DCTSIZE2 is 64 steps per table.
    ASSERT_EQ(steps.size(), 2u * DCTSIZE2) << "a luma and a chroma table";
    EXPECT_TRUE(std::all_of(steps.begin(), steps.end(), [](unsigned step) { return step == 1; }))
        << "full quality quantises nothing away";

    // Only the saved files are left: the temporary files were renamed over them.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 3u);
}

// A PNG file's RGBA pixels as the file holds them (straight alpha), read with libpng alone.
Bytes straightRgbaOf(const Bytes& file) {
    // With libpng's simplified API, begin reads the header, PNG_FORMAT_RGBA asks for 8-bit
    // straight RGBA, and PNG_IMAGE_SIZE sizes the buffer; a failure at either step returns an
    // empty vector.
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, file.data(), file.size())) return {};
    png.format = PNG_FORMAT_RGBA;
    Bytes pixels(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) return {};
    return pixels;
}

// PNG alpha is straight: premultiplied pixels are divided back by their alpha as they are
// written (rounded, capped at 255), and straight ones are written as they are.
TEST_F(ImageSave, PngHoldsStraightColoursWhateverKindOfAlphaTheImageHas) {
    const Bytes rgba = {100, 50, 25, 128, 10, 20, 30, 64, 0, 0, 0, 0, 200, 90, 0, 100};
    ImageHolder premultiplied;
    ASSERT_TRUE(premultiplied->initWithRawData(rgba.data(), 16, 2, 2, 8, true));
    ASSERT_TRUE(premultiplied->saveToFile(path("premultiplied.png"), false));
    // Worked values: 100 * 255 / 128 = 199.2 rounds to 199 and 30 * 255 / 64 = 119.5 to 120; 200 *
    // 255 / 100 = 510 is capped at 255; alpha 0 stays all zero.
    EXPECT_EQ(straightRgbaOf(readFile(path("premultiplied.png"))),
              (Bytes{199, 100, 50, 128, 40, 80, 120, 64, 0, 0, 0, 0, 255, 230, 0, 100}));
    EXPECT_EQ(pixelsOf(premultiplied.image), rgba) << "the image keeps its own pixels";

    ImageHolder straight;
    ASSERT_TRUE(straight->initWithRawData(rgba.data(), 16, 2, 2, 8, false));
    ASSERT_TRUE(straight->saveToFile(path("straight.png"), false));
    EXPECT_EQ(straightRgbaOf(readFile(path("straight.png"))), rgba);
}

TEST_F(ImageSave, RefusesOtherFormatsAndUnwritablePaths) {
    ImageHolder grey;
    ASSERT_TRUE(decode(grey, fixtures::encodePng(2, 1, PNG_COLOR_TYPE_GRAY, 8, {1, 2})));
    // A decoded grey image is refused, as is an image never initialised.
    EXPECT_FALSE(grey->saveToFile(path("grey.png"), false));
    ImageHolder empty;
    EXPECT_FALSE(empty->saveToFile(path("empty.png"), false));

    const Bytes rgba(16, 255);
    ImageHolder image;
    ASSERT_TRUE(image->initWithRawData(rgba.data(), 16, 2, 2, 8, false));
    EXPECT_FALSE(image->saveToFile(path("missing/dir/out.png"), false));
    // The failed saves leave no file, temporary or final, in the directory.
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST(ImageReuse, SecondDecodeReplacesTheFirst) {
    ImageHolder image;
    ASSERT_TRUE(decode(image, fixtures::encodePng(3, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, Bytes(24, 255))));
    // A type-3 TGA is 8-bit grey: the second decode replaces size, format and premultiplied flag
    // as well as the pixels.
    ASSERT_TRUE(decode(image, fixtures::makeTga(3, 8, 1, 1, true, {42})));
    EXPECT_EQ(image->getWidth(), 1);
    EXPECT_EQ(image->getRenderFormat(), PF::I8);
    EXPECT_FALSE(image->hasPremultipliedAlpha());
    EXPECT_EQ(pixelsOf(image.image), Bytes{42});
}

TEST(ImageWrapped, GzipAndTkzDecodeLikeThePlainFile) {
    const Bytes png = fixtures::encodePng(3, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, solid(6, {200, 100, 50, 128}));
    ImageHolder plain;
    ASSERT_TRUE(decode(plain, png));
    // Both wrappers must decode to the same pixels, format and premultiplied flag as the plain
    // PNG.
    for (const Bytes& wrapped : {fixtures::gzip(png), fixtures::tkz(png)}) {
        ImageHolder image;
        ASSERT_TRUE(decode(image, wrapped));
        EXPECT_EQ(image->getFileType(), Image::Format::PNG);
        EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
        EXPECT_TRUE(image->hasPremultipliedAlpha());
        EXPECT_EQ(pixelsOf(image.image), pixelsOf(plain.image));
    }
    // A wrapper whose content is no image, and a broken stream.
    ImageHolder image;
    // A valid gzip stream around bytes that are no image fails, as do a stream cut in half and the
    // gzip magic with nothing after it.
    EXPECT_FALSE(decode(image, fixtures::gzip({'n', 'o', 'p', 'e'})));
    Bytes broken = fixtures::gzip(png);
    broken.resize(broken.size() / 2);
    EXPECT_FALSE(decode(image, broken));
    EXPECT_FALSE(decode(image, {0x1F, 0x8B}));
}

TEST_F(ImageSave, FilesAreReadThroughTheFileUtilities) {
    const Bytes rgba = {1, 2, 3, 255};
    ImageHolder source;
    ASSERT_TRUE(source->initWithRawData(rgba.data(), 4, 1, 1, 8, false));
    ASSERT_TRUE(source->saveToFile(path("one.png"), false));

    ImageHolder image;
    // initWithImageFile records the path it read; the thread-safe variant reads the same file to
    // the same pixels.
    ASSERT_TRUE(image->initWithImageFile(path("one.png")));
    EXPECT_EQ(image->getFilePath(), path("one.png"));
    EXPECT_EQ(pixelsOf(image.image), rgba);
    ImageHolder threadSafe;
    ASSERT_TRUE(threadSafe->initWithImageFileThreadSafe(path("one.png")));
    EXPECT_EQ(pixelsOf(threadSafe.image), rgba);

    ImageHolder missing;
    // A missing file fails through both entry points.
    EXPECT_FALSE(missing->initWithImageFile(path("none.png")));
    EXPECT_FALSE(missing->initWithImageFileThreadSafe(path("none.png")));
}
