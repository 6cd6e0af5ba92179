// The software conversions between uncompressed pixel formats, on two known pixels each, against
// results worked out by hand. 16-bit results are written as the native 16-bit words.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "tovik/renderer/Texture2D.h"

using tovik::Texture2D;
using PF = Texture2D::PixelFormat;
using Bytes = std::vector<unsigned char>;

namespace {

// Lays the values out in the host's own byte order, because memcpy copies each uint16_t word as it
// is stored in memory; the expected bytes of a 16-bit format then match a converter that writes
// native words, whatever the endianness.
Bytes words(std::initializer_list<uint16_t> values) {
    Bytes out(values.size() * 2);
    std::memcpy(out.data(), values.begin(), out.size());
    return out;
}

// Source pixels: RGBA (200, 100, 50, 128) and (255, 0, 17, 255); intensities 124 and 78.
const Bytes kRgba = {200, 100, 50, 128, 255, 0, 17, 255};
// The same two pixels as kRgba, without their alpha bytes.
const Bytes kRgb = {200, 100, 50, 255, 0, 17};
// Grey pixels 200 and 7; with alpha 128 and 255.
const Bytes kI8 = {200, 7};
// Grey and alpha are interleaved per pixel, so the greys of kI8 carry alphas 128 and 255.
const Bytes kAi88 = {200, 128, 7, 255};

// One table row: the source format and bytes, the format asked for, and the bytes the converter
// must produce, with name tagging any failure. input binds by reference, so every source vector
// must outlive the table, as the namespace constants and the locals of a test do.
struct Conversion {
    const char* name;
    PF from;
    const Bytes& input;
    PF to;
    Bytes expected;
};

}  // namespace

// RGB565 from (200, 100, 50): 200>>3 = 25, 100>>2 = 25, 50>>3 = 6, and 25<<11 | 25<<5 | 6 = 52006
// = 0xCB26. RGBA4444 keeps the top four bits of each channel, so (12, 6, 3, 8) gives 0xC638. Grey
// 200 copied into three channels gives 25<<11 | 50<<5 | 25 = 0xCE59.
TEST(Texture2DConversion, EveryListedConversionOnKnownPixels) {
    // RGB5A1 packs three 5-bit channels and then one alpha bit: 25<<11 | 12<<6 | 6<<1 | 1 =
    // 0xCB0D, so alpha 128 already sets the bit. The intensities 124 and 78 agree with weights
    // 0.299, 0.587 and 0.114 cut to an integer, e.g. 59.8 + 58.7 + 5.7 = 124.2.
    const Conversion cases[] = {
        {"I8 -> RGBA8888", PF::I8, kI8, PF::RGBA8888, {200, 200, 200, 255, 7, 7, 7, 255}},
        {"I8 -> RGB888", PF::I8, kI8, PF::RGB888, {200, 200, 200, 7, 7, 7}},
        {"I8 -> RGB565", PF::I8, kI8, PF::RGB565, words({0xCE59, 0x0020})},
        {"I8 -> AI88", PF::I8, kI8, PF::AI88, {200, 255, 7, 255}},
        {"I8 -> RGBA4444", PF::I8, kI8, PF::RGBA4444, words({0xCCCF, 0x000F})},
        {"I8 -> RGB5A1", PF::I8, kI8, PF::RGB5A1, words({0xCE73, 0x0001})},

        {"AI88 -> RGBA8888", PF::AI88, kAi88, PF::RGBA8888, {200, 200, 200, 128, 7, 7, 7, 255}},
        {"AI88 -> RGB888", PF::AI88, kAi88, PF::RGB888, {200, 200, 200, 7, 7, 7}},
        {"AI88 -> RGB565", PF::AI88, kAi88, PF::RGB565, words({0xCE59, 0x0020})},
        {"AI88 -> A8", PF::AI88, kAi88, PF::A8, {128, 255}},
        {"AI88 -> I8", PF::AI88, kAi88, PF::I8, {200, 7}},
        {"AI88 -> RGBA4444", PF::AI88, kAi88, PF::RGBA4444, words({0xCCC8, 0x000F})},
        {"AI88 -> RGB5A1", PF::AI88, kAi88, PF::RGB5A1, words({0xCE73, 0x0001})},

        {"RGB888 -> RGBA8888", PF::RGB888, kRgb, PF::RGBA8888, {200, 100, 50, 255, 255, 0, 17, 255}},
        {"RGB888 -> RGB565", PF::RGB888, kRgb, PF::RGB565, words({0xCB26, 0xF802})},
        {"RGB888 -> I8", PF::RGB888, kRgb, PF::I8, {124, 78}},
        {"RGB888 -> AI88", PF::RGB888, kRgb, PF::AI88, {124, 255, 78, 255}},
        {"RGB888 -> RGBA4444", PF::RGB888, kRgb, PF::RGBA4444, words({0xC63F, 0xF01F})},
        {"RGB888 -> RGB5A1", PF::RGB888, kRgb, PF::RGB5A1, words({0xCB0D, 0xF805})},

        {"RGBA8888 -> RGB888", PF::RGBA8888, kRgba, PF::RGB888, {200, 100, 50, 255, 0, 17}},
        {"RGBA8888 -> A8", PF::RGBA8888, kRgba, PF::A8, {128, 255}},
        {"RGBA8888 -> RGB565", PF::RGBA8888, kRgba, PF::RGB565, words({0xCB26, 0xF802})},
        {"RGBA8888 -> I8", PF::RGBA8888, kRgba, PF::I8, {124, 78}},
        {"RGBA8888 -> AI88", PF::RGBA8888, kRgba, PF::AI88, {124, 128, 78, 255}},
        {"RGBA8888 -> RGBA4444", PF::RGBA8888, kRgba, PF::RGBA4444, words({0xC638, 0xF01F})},
        {"RGBA8888 -> RGB5A1", PF::RGBA8888, kRgba, PF::RGB5A1, words({0xCB0D, 0xF805})},
    };
    // Each case starts from a null pointer and length -1, so a converter that never writes them
    // fails the checks below.
    for (const Conversion& c : cases) {
        unsigned char* out = nullptr;
        ssize_t outLength = -1;
        const PF result = Texture2D::convertDataToFormat(c.input.data(), ssize_t(c.input.size()), c.from, c.to, &out,
                                                         &outLength);
        EXPECT_EQ(result, c.to) << c.name;
        // A real conversion writes a new buffer and never writes over the input. ASSERT ends the
        // test here, so the comparison and free below never run on the input's own storage.
        ASSERT_NE(out, c.input.data()) << c.name;
        ASSERT_EQ(outLength, ssize_t(c.expected.size())) << c.name;
        EXPECT_EQ(Bytes(out, out + outLength), c.expected) << c.name;
        // The caller owns the converted buffer and hands it back with std::free.
        std::free(out);
    }
}

// For a pair with no converter, the call reports the source format and gives back the input
// pointer and length unchanged, so nothing is freed. expected stays empty in these rows.
TEST(Texture2DConversion, UnsupportedPairsHandBackTheInput) {
    // Kept as a local because a row below binds it by reference, so it must outlive the table.
    const Bytes rgb565 = words({0xCB26, 0xF802});
    const Conversion cases[] = {
        {"same format", PF::RGBA8888, kRgba, PF::RGBA8888, {}},
        {"automatic target", PF::RGBA8888, kRgba, PF::AUTO, {}},
        {"RGB888 -> A8", PF::RGB888, kRgb, PF::A8, {}},
        {"I8 -> A8", PF::I8, kI8, PF::A8, {}},
        {"to BGRA8888", PF::RGBA8888, kRgba, PF::BGRA8888, {}},
        {"to a compressed format", PF::RGBA8888, kRgba, PF::PVRTC4A, {}},
        {"from RGB565", PF::RGB565, rgb565, PF::RGBA8888, {}},
        {"from A8", PF::A8, kI8, PF::RGBA8888, {}},
        {"from BGRA8888", PF::BGRA8888, kRgba, PF::RGBA8888, {}},
    };
    for (const Conversion& c : cases) {
        unsigned char* out = nullptr;
        ssize_t outLength = -1;
        const PF result = Texture2D::convertDataToFormat(c.input.data(), ssize_t(c.input.size()), c.from, c.to, &out,
                                                         &outLength);
        EXPECT_EQ(result, c.from) << c.name;
        EXPECT_EQ(out, c.input.data()) << c.name;
        EXPECT_EQ(outLength, ssize_t(c.input.size())) << c.name;
    }
}

// at() throws for a key with no row, so only formats that the count and the ETC check show to be
// present are looked up.
TEST(Texture2DPixelFormats, TableHoldsTheUploadableFormats) {
    const auto& table = Texture2D::getPixelFormatInfoMap();
    // ETC1 blocks are always decoded in software, so ETC1 alone has no row.
    EXPECT_EQ(table.size(), 19u);
    EXPECT_EQ(table.count(PF::ETC), 0u);
    EXPECT_TRUE(table.at(PF::S3TC_DXT1).compressed);
    EXPECT_EQ(table.at(PF::ATC_INTERPOLATED_ALPHA).internalFormat, GLenum(0x87EE));
    EXPECT_EQ(table.at(PF::RGB565).type, GLenum(GL_UNSIGNED_SHORT_5_6_5));
    EXPECT_TRUE(table.at(PF::AI88).alpha);
    EXPECT_FALSE(table.at(PF::A8).alpha);
    EXPECT_TRUE(table.at(PF::PVRTC2A).compressed);
    EXPECT_EQ(table.at(PF::PVRTC2A).format, GLenum(-1));
    EXPECT_EQ(Texture2D::getBitsPerPixelForFormat(PF::RGB888), 24);
    EXPECT_EQ(Texture2D::getBitsPerPixelForFormat(PF::PVRTC2), 2);
    // NONE, and ETC with no table row, both report 0 bits per pixel instead of failing.
    EXPECT_EQ(Texture2D::getBitsPerPixelForFormat(PF::NONE), 0);
    EXPECT_EQ(Texture2D::getBitsPerPixelForFormat(PF::ETC), 0);
}
