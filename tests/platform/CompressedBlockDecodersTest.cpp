// The software block decoders on hand-computed blocks: ETC1 (individual and differential modes,
// flip, clamping), S3TC (DXT1 three- and four-colour blocks, DXT3 and DXT5 alpha) and ATC (both
// colour modes, with the second mode's unclamped difference).
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "tovik/platform/ATITC.h"
#include "tovik/platform/ETC1.h"
#include "tovik/platform/S3TC.h"

namespace tovik {
namespace {

using Pixel = std::array<int, 4>;
using Block = std::vector<uint8_t>;

Pixel at(const std::vector<uint8_t>& rgba, int width, int x, int y) {
    const uint8_t* p = rgba.data() + (size_t(y) * width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

Pixel rgbAt(const uint8_t* rgb48, int x, int y) {
    const uint8_t* p = rgb48 + (y * 4 + x) * 3;
    return {p[0], p[1], p[2], 255};
}

// Individual mode: bases (136, 68, 34) left and (255, 0, 17) right; tables 0 and 7. Pixel (0, 0)
// has index 3 (-b), pixel (3, 1) index 2 (-a), all others index 0 (+a).
const Block kEtcIndividual = {0x8F, 0x40, 0x21, 0x1C, 0x20, 0x01, 0x00, 0x01};

TEST(ETC1Decoder, IndividualModeAppliesEachSubBlocksTable) {
    uint8_t rgb[48];
    etc1_decode_block(kEtcIndividual.data(), rgb);
    EXPECT_EQ(rgbAt(rgb, 0, 0), (Pixel{128, 60, 26, 255}));   // 136 - 8, ...
    EXPECT_EQ(rgbAt(rgb, 1, 2), (Pixel{138, 70, 36, 255}));   // left, +2
    EXPECT_EQ(rgbAt(rgb, 2, 0), (Pixel{255, 47, 64, 255}));   // right, +47, red clamped
    EXPECT_EQ(rgbAt(rgb, 3, 1), (Pixel{208, 0, 0, 255}));     // right, -47, clamped at 0
}

TEST(ETC1Decoder, FlipMakesTopAndBottomSubBlocks) {
    Block flipped = kEtcIndividual;
    flipped[3] |= 1;
    uint8_t rgb[48];
    etc1_decode_block(flipped.data(), rgb);
    EXPECT_EQ(rgbAt(rgb, 3, 1), (Pixel{134, 66, 32, 255}));  // top sub-block, table 0, -2
    EXPECT_EQ(rgbAt(rgb, 3, 0), (Pixel{138, 70, 36, 255}));
    EXPECT_EQ(rgbAt(rgb, 0, 3), (Pixel{255, 47, 64, 255}));  // bottom sub-block
}

TEST(ETC1Decoder, DifferentialModeAddsTheSignedDifference) {
    // Red 16 - 1, green 0 + 3, blue 31 + 0 (5 bits); table 1 left, 0 right; all indices 0.
    const Block block = {0x87, 0x03, 0xF8, 0x22, 0, 0, 0, 0};
    uint8_t rgb[48];
    etc1_decode_block(block.data(), rgb);
    EXPECT_EQ(rgbAt(rgb, 0, 0), (Pixel{137, 5, 255, 255}));  // (132, 0, 255) + 5
    EXPECT_EQ(rgbAt(rgb, 3, 3), (Pixel{125, 26, 255, 255}));  // (123, 24, 255) + 2
}

TEST(ETC1Decoder, ImagesWriteOnlyTheirOwnPixelsInEitherPixelSize) {
    // A 5 x 2 image takes two blocks: the individual one and the differential one.
    Block blocks = kEtcIndividual;
    blocks.insert(blocks.end(), {0x87, 0x03, 0xF8, 0x22, 0, 0, 0, 0});
    std::vector<uint8_t> rgb(5 * 2 * 3 + 3, 0xEE);
    ASSERT_EQ(etc1_decode_image(blocks.data(), rgb.data(), 5, 2, 3, 15), 0);
    EXPECT_EQ(rgb[0], 128);
    EXPECT_EQ(rgb[4 * 3], 137);  // pixel (4, 0): the second block's first pixel
    EXPECT_EQ(rgb[15 + 3 * 3 + 1], 0);  // pixel (3, 1) green
    EXPECT_EQ(rgb[30], 0xEE) << "nothing past the image";

    std::vector<uint8_t> rgb565(5 * 2 * 2, 0);
    ASSERT_EQ(etc1_decode_image(blocks.data(), rgb565.data(), 5, 2, 2, 10), 0);
    const uint16_t first = uint16_t(rgb565[0] | (rgb565[1] << 8));
    EXPECT_EQ(first, ((128 >> 3) << 11) | ((60 >> 2) << 5) | (26 >> 3));

    EXPECT_EQ(etc1_decode_image(blocks.data(), rgb.data(), 5, 2, 4, 20), -1);
}

TEST(ETC1Decoder, PkmHeadersAllowEncodedSizesUpToThreeAbove) {
    struct Case {
        const char* magic;
        int format, encodedWidth, encodedHeight, width, height;
        bool valid;
    } cases[] = {
        {"PKM 10", 0, 8, 8, 5, 6, true},   {"PKM 10", 0, 8, 4, 4, 4, false}, {"PKM 10", 0, 4, 4, 5, 4, false},
        {"PKM 10", 1, 4, 4, 4, 4, false},  {"PKM 20", 0, 4, 4, 4, 4, false}, {"PKM 10", 0, 7, 4, 4, 1, true},
    };
    for (const Case& c : cases) {
        uint8_t header[16] = {};
        std::memcpy(header, c.magic, 6);
        header[7] = uint8_t(c.format);
        header[9] = uint8_t(c.encodedWidth);
        header[11] = uint8_t(c.encodedHeight);
        header[13] = uint8_t(c.width);
        header[15] = uint8_t(c.height);
        EXPECT_EQ(etc1_pkm_is_valid(header), c.valid) << c.magic << " " << c.encodedWidth << "x" << c.encodedHeight;
        EXPECT_EQ(etc1_pkm_get_width(header), uint32_t(c.width));
        EXPECT_EQ(etc1_pkm_get_height(header), uint32_t(c.height));
    }
}

// c0 red (248, 0, 0), c1 blue (0, 0, 248); pixels 0 to 3 take indices 0 to 3, the rest index 0.
const Block kDxtRedOverBlue = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0};
const Block kDxtBlueUnderRed = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0};

std::vector<uint8_t> decodeS3tc(const Block& blocks, S3TCDecodeFlag flag, int width = 4, int height = 4) {
    std::vector<uint8_t> out(size_t(width) * height * 4, 0xEE);
    s3tc_decode(blocks.data(), out.data(), width, height, flag);
    return out;
}

TEST(S3TCDecoder, Dxt1FourColourBlockIsOpaque) {
    const auto out = decodeS3tc(kDxtRedOverBlue, DXT1);
    EXPECT_EQ(at(out, 4, 0, 0), (Pixel{248, 0, 0, 255}));
    EXPECT_EQ(at(out, 4, 1, 0), (Pixel{0, 0, 248, 255}));
    EXPECT_EQ(at(out, 4, 2, 0), (Pixel{162, 0, 81, 255}));  // (2 c0 + c1) x 21 / 64
    EXPECT_EQ(at(out, 4, 3, 0), (Pixel{81, 0, 162, 255}));
    EXPECT_EQ(at(out, 4, 3, 3), (Pixel{248, 0, 0, 255}));
}

TEST(S3TCDecoder, Dxt1ThreeColourBlockHasTransparentBlack) {
    const auto out = decodeS3tc(kDxtBlueUnderRed, DXT1);
    EXPECT_EQ(at(out, 4, 0, 0), (Pixel{0, 0, 248, 255}));
    EXPECT_EQ(at(out, 4, 2, 0), (Pixel{124, 0, 124, 255}));  // the mean
    EXPECT_EQ(at(out, 4, 3, 0), (Pixel{0, 0, 0, 0}));
}

TEST(S3TCDecoder, GreenExpandsSixBitsToFull) {
    const Block white = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(at(decodeS3tc(white, DXT1), 4, 1, 1), (Pixel{248, 255, 248, 255}));
}

TEST(S3TCDecoder, Dxt3HasExplicitAlphaAndAlwaysFourColours) {
    Block block = {0x10, 0x32, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    block.insert(block.end(), kDxtBlueUnderRed.begin(), kDxtBlueUnderRed.end());
    const auto out = decodeS3tc(block, DXT3);
    EXPECT_EQ(at(out, 4, 0, 0), (Pixel{0, 0, 248, 0}));
    EXPECT_EQ(at(out, 4, 1, 0), (Pixel{248, 0, 0, 17}));
    EXPECT_EQ(at(out, 4, 2, 0), (Pixel{81, 0, 162, 34}));
    EXPECT_EQ(at(out, 4, 3, 0), (Pixel{162, 0, 81, 51})) << "no transparent black outside DXT1";
    EXPECT_EQ(at(out, 4, 0, 1)[3], 255);
}

TEST(S3TCDecoder, Dxt5ChoosesItsTableByTheEndPoints) {
    // Indices 0 to 7 for pixels 0 to 7 and again for 8 to 15.
    const Block indices = {0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA};
    struct Case {
        int a0, a1;
        std::array<int, 8> alphas;
    } cases[] = {
        {0, 255, {0, 255, 51, 102, 153, 204, 0, 255}},
        {255, 0, {255, 0, 218, 182, 145, 109, 72, 36}},
        {200, 200, {200, 200, 200, 200, 200, 200, 200, 200}},  // equal end points: the six-value table
    };
    for (const Case& c : cases) {
        Block block = {uint8_t(c.a0), uint8_t(c.a1)};
        block.insert(block.end(), indices.begin(), indices.end());
        block.insert(block.end(), kDxtRedOverBlue.begin(), kDxtRedOverBlue.end());
        const auto out = decodeS3tc(block, DXT5);
        for (int pixel = 0; pixel < 16; ++pixel) {
            EXPECT_EQ(at(out, 4, pixel % 4, pixel / 4)[3], c.alphas[pixel % 8]) << c.a0 << "/" << c.a1 << " " << pixel;
        }
        EXPECT_EQ(at(out, 4, 3, 0)[0], 81);
    }
}

TEST(S3TCDecoder, ImagesSmallerThanABlockDecodeNothingAndEdgesAreClipped) {
    EXPECT_EQ(decodeS3tc(kDxtRedOverBlue, DXT1, 2, 2), std::vector<uint8_t>(16, 0xEE));
    // 6 x 4: two blocks, of which the second is cut to 2 columns.
    Block two = kDxtRedOverBlue;
    two.insert(two.end(), kDxtBlueUnderRed.begin(), kDxtBlueUnderRed.end());
    const auto out = decodeS3tc(two, DXT1, 6, 4);
    EXPECT_EQ(at(out, 6, 4, 0), (Pixel{0, 0, 248, 255}));
    EXPECT_EQ(at(out, 6, 5, 3), (Pixel{0, 0, 248, 255}));
    EXPECT_EQ(at(out, 6, 0, 1), (Pixel{248, 0, 0, 255}));
}

std::vector<uint8_t> decodeAtc(const Block& blocks, S3TCDecodeFlag flag) {
    std::vector<uint8_t> out(64, 0xEE);
    atitc_decode(blocks.data(), out.data(), 4, 4, flag);
    return out;
}

// A pixel's byte 0 comes from bits 0-4 of the stored colour and byte 2 from its high bits
// (10-14 of the first colour, 11-15 of the second), byte 1 from the middle bits.
TEST(ATITCDecoder, ChannelOrderFollowsTheBitLayout) {
    // c0 = 0x5583: bits 10-14 = 21, bits 5-9 = 12, bits 0-4 = 3, mode bit clear. Byte 0 = 3 x 8,
    // byte 1 = (bits 4-9 = 24) x 4 + (bits 8-9 = 1) = 97, byte 2 = 21 x 8 = 168.
    // c1 = 0xA845: bits 11-15 = 21, bits 5-10 = 2, bits 0-4 = 5. Byte 0 = 40, byte 1 = 2 x 4 +
    // (bits 9-10 = 0) = 8, byte 2 = 168.
    // Indices 0, 1, 2, 3 on pixels 0 to 3: (2 c0 + c1) x 21 / 64 = (28, 66, 165),
    // (c0 + 2 c1) x 21 / 64 = (34, 37, 165).
    const auto out = decodeAtc({0x83, 0x55, 0x45, 0xA8, 0xE4, 0, 0, 0}, DXT1);
    EXPECT_EQ(at(out, 4, 0, 0), (Pixel{24, 97, 168, 255}));
    EXPECT_EQ(at(out, 4, 1, 0), (Pixel{28, 66, 165, 255}));
    EXPECT_EQ(at(out, 4, 2, 0), (Pixel{34, 37, 165, 255}));
    EXPECT_EQ(at(out, 4, 3, 0), (Pixel{40, 8, 168, 255}));
}

TEST(ATITCDecoder, FirstModeInterpolatesBetweenTheColours) {
    // c0 31 in bits 10-14 (byte 2), c1 31 in bits 0-4 (byte 0); indices 0 to 3 on pixels 0 to 3.
    const auto out = decodeAtc({0x00, 0x7C, 0x1F, 0x00, 0xE4, 0, 0, 0}, DXT1);
    EXPECT_EQ(at(out, 4, 0, 0), (Pixel{0, 0, 248, 255}));
    EXPECT_EQ(at(out, 4, 1, 0), (Pixel{81, 0, 162, 255}));
    EXPECT_EQ(at(out, 4, 2, 0), (Pixel{162, 0, 81, 255}));
    EXPECT_EQ(at(out, 4, 3, 0), (Pixel{248, 0, 0, 255}));
    // The first colour's byte 1: bits 4-9 times 4 plus bits 8-9.
    EXPECT_EQ(at(decodeAtc({0xE0, 0x03, 0, 0, 0, 0, 0, 0}, DXT1), 4, 0, 0), (Pixel{0, 251, 0, 255}));
}

TEST(ATITCDecoder, SecondModeSubtractsAQuarterWithoutClamping) {
    // c0 = 0xD101: mode bit, bits 10-14 = 20 (160), byte 1 65, bits 0-4 = 1 (8). c1 = 0x823F:
    // bits 11-15 = 16 (128), byte 1 69, bits 0-4 = 31 (248). Byte 0: 8 - 62 wraps to 202 and
    // borrows from byte 2: 160 - 32 - 1. Byte 1: 65 - ceil(69 / 4) = 47.
    const auto out = decodeAtc({0x01, 0xD1, 0x3F, 0x82, 0xE4, 0, 0, 0}, DXT1);
    EXPECT_EQ(at(out, 4, 0, 0), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(at(out, 4, 1, 0), (Pixel{202, 47, 127, 255}));
    EXPECT_EQ(at(out, 4, 2, 0), (Pixel{8, 65, 160, 255}));
    EXPECT_EQ(at(out, 4, 3, 0), (Pixel{248, 69, 128, 255}));
}

TEST(ATITCDecoder, AlphaBlocksAreThoseOfS3TC) {
    Block explicitAlpha = {0x10, 0x32, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x7C, 0x1F, 0x00, 0xE4, 0, 0, 0};
    auto out = decodeAtc(explicitAlpha, DXT3);
    EXPECT_EQ(at(out, 4, 1, 0), (Pixel{81, 0, 162, 17}));
    Block interpolated = {0, 255, 0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA, 0x00, 0x7C, 0x1F, 0x00, 0xE4, 0, 0, 0};
    out = decodeAtc(interpolated, DXT5);
    EXPECT_EQ(at(out, 4, 2, 0), (Pixel{162, 0, 81, 51}));
    EXPECT_EQ(at(out, 4, 3, 1)[3], 255);  // pixel 7
}

}  // namespace
}  // namespace tovik
