// The compressed containers read by Image without a GPU (every capability off, so PVRTC is
// refused and S3TC, ATC and ETC1 are decoded in software): header fields, mipmap levels and where
// they lie, and the refusal of damaged or hostile headers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fixtures/CompressedFixtures.h"
#include "tovik/base/Configuration.h"
#include "tovik/platform/ETC1.h"
#include "tovik/platform/Image.h"
#include "tovik/renderer/Texture2D.h"

namespace tovik {
namespace {

using PF = Texture2D::PixelFormat;
using fixtures::Bytes;

// Red (248, 0, 0) as c0 of an S3TC block, all indices 0; blue (0, 0, 248) likewise.
const Bytes kDxtRed = {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};
// Here c0 is numerically below c1, which makes this a three-colour DXT1 block, but index 0 still
// selects c0, so every pixel is blue.
const Bytes kDxtBlue = {0x1F, 0x00, 0x00, 0xF8, 0, 0, 0, 0};
// c0 of ATC first-mode blocks, all indices 0: the high bits full decode as (0, 0, 248) (byte 2),
// the low bits full as (248, 4, 0) (byte 0; byte 1 reads bits 4-9).
const Bytes kAtcHighBits = {0x00, 0x7C, 0, 0, 0, 0, 0, 0};
const Bytes kAtcLowBits = {0x1F, 0x00, 0, 0, 0, 0, 0, 0};

// The fixture resets Configuration before each test and holds at most one loaded Image, which is
// released on the next load and at teardown.
class CompressedImage : public ::testing::Test {
protected:
    // A fresh configuration has read no GPU: every capability is off.
    void SetUp() override { Configuration::destroyInstance(); }

    // Releases any earlier image first and records in _ok whether initWithImageData succeeded. The
    // image is returned even when the load fails.
    Image* load(const Bytes& file) {
        if (_image != nullptr) _image->release();
        _image = new Image();
        _ok = _image->initWithImageData(file.data(), ssize_t(file.size()));
        return _image;
    }
    // A stack Image that is discarded at once, for rows where only success or failure matters;
    // _image and _ok are left untouched.
    bool loads(const Bytes& file) {
        Image image;
        return image.initWithImageData(file.data(), ssize_t(file.size()));
    }
    void TearDown() override {
        if (_image != nullptr) _image->release();
    }

    // The offset of a level inside the image's data, and the first RGBA pixel of a level.
    ptrdiff_t offsetOf(int level) { return _image->getMipmaps()[level].address - _image->getData(); }
    // Reads four bytes at the level's address, so it needs a successful load and a level holding
    // at least one RGBA pixel.
    std::vector<int> firstPixel(int level) {
        const unsigned char* p = _image->getMipmaps()[level].address;
        return {p[0], p[1], p[2], p[3]};
    }

    // Tests that release this themselves must also set it to nullptr, or load and TearDown would
    // release it a second time.
    Image* _image = nullptr;
    bool _ok = false;
};

TEST_F(CompressedImage, PvrV2LevelsFollowTheBlockRuleUntilTheDataLengthIsUsed) {
    Bytes payload(96);
    // Each byte holds its own index, so the memcmp below proves that the data is the payload
    // unaltered.
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<unsigned char>(i);
    // 4 x 4 RGBA8888: 64 bytes, then 2 x 2 (16) and 1 x 1 counted as 2 x 2 (16), cut to 10.
    load(fixtures::pvrV2(4, 4, 0x12, 32, 90, payload));
    // ASSERT stops the test on a failed load, because every check after it dereferences the image.
    ASSERT_TRUE(_ok);
    EXPECT_EQ(_image->getFileType(), Image::Format::PVR);
    EXPECT_EQ(_image->getRenderFormat(), PF::RGBA8888);
    // This v2 load leaves premultiplication unknown, unlike the v3 load below, which reports it as
    // known.
    EXPECT_FALSE(_image->isPremultipliedAlphaKnown());
    EXPECT_EQ(_image->getWidth(), 4);
    // The data length is the whole 96-byte payload, even though the levels cover only 90 bytes of
    // it.
    EXPECT_EQ(_image->getDataLen(), 96);
    EXPECT_EQ(std::memcmp(_image->getData(), payload.data(), 96), 0);
    ASSERT_EQ(_image->getNumberOfMipmaps(), 3);
    EXPECT_EQ(_image->getMipmaps()[0].len, 64);
    EXPECT_EQ(_image->getMipmaps()[1].len, 16);
    EXPECT_EQ(_image->getMipmaps()[2].len, 10);
    // The levels lie back to back: level 1 starts at 64 and level 2 at 64 + 16 = 80. That leaves
    // only 90 - 80 = 10 bytes of the data length for level 2.
    EXPECT_EQ(offsetOf(1), 64);
    EXPECT_EQ(offsetOf(2), 80);
}

TEST_F(CompressedImage, PvrV2WithoutDataLengthHasNoLevels) {
    // A data length of 0 gives no mipmap entries, yet the load succeeds because all 8 x 8 x 2
    // pixel bytes are present.
    load(fixtures::pvrV2(8, 8, 0x13, 16, 0, Bytes(8 * 8 * 2, 0)));
    ASSERT_TRUE(_ok);
    EXPECT_EQ(_image->getRenderFormat(), PF::RGB565);
    EXPECT_EQ(_image->getNumberOfMipmaps(), 0);
}

TEST_F(CompressedImage, PvrV2RefusesWhatItCannotServe) {
    // loads() runs against the fresh configuration, so the formats that need a capability fail
    // here along with the malformed headers.
    const Bytes data(64, 0);
    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        {"PVRTC 4 bpp without PVRTC support", fixtures::pvrV2(8, 8, 0x19, 4, 64, data)},
        {"PVRTC 2 bpp without PVRTC support", fixtures::pvrV2(8, 8, 0x18, 2, 64, data)},
        {"unknown pixel type", fixtures::pvrV2(4, 4, 0x14, 32, 64, data)},
        {"not a power of two without NPOT support", fixtures::pvrV2(6, 4, 0x12, 32, 64, data)},
        {"BGRA8888 without BGRA8888 support", fixtures::pvrV2(4, 4, 0x1A, 32, 64, data)},
        {"data length past the end of the file", fixtures::pvrV2(4, 4, 0x12, 32, 65, data)},
        {"pixels missing behind a data length of 0", fixtures::pvrV2(8, 8, 0x12, 32, 0, data)},
        {"a level cut short of its pixels", fixtures::pvrV2(4, 4, 0x12, 32, 60, data)},
        {"width 0", fixtures::pvrV2(0, 4, 0x12, 32, 64, data)},
        {"width past the size limit", fixtures::pvrV2(1u << 20, 4, 0x12, 32, 64, data)},
        {"more than 16 levels", fixtures::pvrV2(1, 1, 0x12, 32, 17 * 16, Bytes(17 * 16, 0))},
    };
    // Unlike the data length of 90 above, a data length of 60 leaves level 0 itself short of its
    // 64 bytes, and that is refused rather than clipped.
    for (const Case& c : cases) EXPECT_FALSE(loads(c.file)) << c.name;
}

TEST_F(CompressedImage, PvrV3ReadsPastTheMetadataAndTakesThePremultipliedFlag) {
    // 24 bytes alternating 1 and 2, exactly the two levels' 16 + 8. A leading 1 therefore shows
    // that reading began at the payload.
    const Bytes payload = fixtures::repeat({1, 2}, 12);
    // 4 x 2 RGB565 with 2 levels: 4 x 2 pixels (16 bytes), then 2 x 1 counted as 2 x 2 (8 bytes).
    load(fixtures::pvrV3(0x0005060500626772ULL, 2, 4, 2, 2, {9, 9, 9, 9, 9}, payload));
    ASSERT_TRUE(_ok);
    EXPECT_EQ(_image->getRenderFormat(), PF::RGB565);
    EXPECT_TRUE(_image->hasPremultipliedAlpha());
    EXPECT_TRUE(_image->isPremultipliedAlphaKnown());
    EXPECT_EQ(_image->getWidth(), 4);
    EXPECT_EQ(_image->getHeight(), 2);
    EXPECT_EQ(_image->getDataLen(), 24);
    EXPECT_EQ(_image->getData()[0], 1) << "the metadata is skipped";
    ASSERT_EQ(_image->getNumberOfMipmaps(), 2);
    EXPECT_EQ(_image->getMipmaps()[0].len, 16);
    EXPECT_EQ(_image->getMipmaps()[1].len, 8);
    EXPECT_EQ(offsetOf(1), 16);

    // A second load through load() replaces the first image. With a level count of 0, no mipmap
    // entries are made.
    load(fixtures::pvrV3(0x000000080000006CULL, 0, 4, 4, 0, {}, Bytes(16, 7)));
    ASSERT_TRUE(_ok);
    EXPECT_EQ(_image->getRenderFormat(), PF::I8);
    EXPECT_FALSE(_image->hasPremultipliedAlpha());
    EXPECT_EQ(_image->getNumberOfMipmaps(), 0);
}

TEST_F(CompressedImage, PvrV3RefusesWhatItCannotServe) {
    const uint64_t rgba8888 = 0x0808080861626772ULL;
    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        {"PVRTC without PVRTC support", fixtures::pvrV3(3, 0, 8, 8, 1, {}, Bytes(32, 0))},
        {"unknown pixel format", fixtures::pvrV3(0x0808080861626773ULL, 0, 4, 4, 1, {}, Bytes(64, 0))},
        {"metadata past the end", fixtures::pvrV3(rgba8888, 0, 4, 4, 1, Bytes(8, 0), {})},
        {"a level past the end", fixtures::pvrV3(rgba8888, 0, 4, 4, 2, {}, Bytes(64 + 15, 0))},
        {"pixels missing without levels", fixtures::pvrV3(rgba8888, 0, 4, 4, 0, {}, Bytes(63, 0))},
        {"more than 16 levels", fixtures::pvrV3(rgba8888, 0, 1, 1, 17, {}, Bytes(17 * 16, 0))},
        {"a height past the size limit", fixtures::pvrV3(rgba8888, 0, 4, 100000, 1, {}, Bytes(64, 0))},
    };
    for (const Case& c : cases) EXPECT_FALSE(loads(c.file)) << c.name;
    Bytes file = fixtures::pvrV3(rgba8888, 0, 4, 4, 1, {}, Bytes(64, 0));
    fixtures::putLE32(file, 48, 0xFFFFFFF0u);
    // The large value is patched into an otherwise valid file, so only that field can cause the
    // refusal; offset plus length would wrap if summed in 32 bits.
    EXPECT_FALSE(loads(file)) << "a metadata length that overflows";
}

TEST_F(CompressedImage, PkmIsDecodedToRgb888) {
    // A 6 x 3 image encoded as 8 x 4: two ETC1 blocks.
    const Bytes blocks = {0x8F, 0x40, 0x21, 0x1C, 0x20, 0x01, 0x00, 0x01, 0x87, 0x03, 0xF8, 0x22, 0, 0, 0, 0};
    load(fixtures::pkm(8, 4, 6, 3, blocks));
    ASSERT_TRUE(_ok);
    EXPECT_EQ(_image->getFileType(), Image::Format::ETC);
    EXPECT_EQ(_image->getRenderFormat(), PF::RGB888);
    EXPECT_EQ(_image->getWidth(), 6);
    EXPECT_EQ(_image->getHeight(), 3);
    ASSERT_EQ(_image->getDataLen(), 6 * 3 * 3);
    std::vector<unsigned char> expected(6 * 3 * 3);
    // The expected bytes come from the decoder itself with a stride of 6 x 3 = 18, so the
    // comparison checks that Image crops the 8 x 4 encoding to 6 x 3 at three bytes per pixel.
    etc1_decode_image(blocks.data(), expected.data(), 6, 3, 3, 18);
    EXPECT_EQ(std::vector<unsigned char>(_image->getData(), _image->getData() + 54), expected);
    EXPECT_EQ(_image->getData()[0], 128);
    EXPECT_EQ(_image->getData()[4 * 3], 137) << "pixel (4, 0) from the second block";

    EXPECT_FALSE(loads(fixtures::pkm(8, 4, 4, 4, Bytes(16, 0)))) << "encoded width 4 above the width";
    EXPECT_FALSE(loads(fixtures::pkm(8, 4, 6, 3, Bytes(15, 0)))) << "blocks cut short";
    EXPECT_FALSE(loads(fixtures::pkm(3, 4, 0, 3, Bytes(8, 0)))) << "width 0";
}

TEST_F(CompressedImage, DdsLevelsSmallerThanABlockStayZeroInSoftware) {
    // 64 x 64 DXT1 with 7 levels: 256, 64, 16, 4, 1, 1 and 1 blocks; level 0 red, the rest blue.
    Bytes blocks = fixtures::repeat(kDxtRed, 256);
    // Block counts are ceil(side / 4) squared: 64 gives 256, 32 gives 64, 16 gives 16, 8 gives 4,
    // and 4, 2 and 1 each take one whole block.
    fixtures::append(blocks, fixtures::repeat(kDxtBlue, 64 + 16 + 4 + 1 + 1 + 1));
    load(fixtures::dds(64, 64, 7, "DXT1", blocks));
    ASSERT_TRUE(_ok);
    EXPECT_EQ(_image->getFileType(), Image::Format::S3TC);
    EXPECT_EQ(_image->getRenderFormat(), PF::RGBA8888);
    ASSERT_EQ(_image->getNumberOfMipmaps(), 7);
    int side = 64;
    ptrdiff_t offset = 0;
    // Software decoding stores each level as side x side x 4 bytes, back to back: 16384, 4096,
    // 1024, 256, 64, 16 and 4. The data length is their sum.
    for (int level = 0; level < 7; ++level, side /= 2) {
        EXPECT_EQ(_image->getMipmaps()[level].len, side * side * 4) << level;
        EXPECT_EQ(offsetOf(level), offset) << level;
        offset += side * side * 4;
    }
    EXPECT_EQ(_image->getDataLen(), offset);
    EXPECT_EQ(firstPixel(0), (std::vector<int>{248, 0, 0, 255}));
    EXPECT_EQ(firstPixel(1), (std::vector<int>{0, 0, 248, 255}));
    EXPECT_EQ(firstPixel(4), (std::vector<int>{0, 0, 248, 255})) << "4 x 4 is decoded";
    EXPECT_EQ(firstPixel(5), (std::vector<int>{0, 0, 0, 0})) << "2 x 2 is left zero";
    EXPECT_EQ(firstPixel(6), (std::vector<int>{0, 0, 0, 0})) << "1 x 1 is left zero";
}

TEST_F(CompressedImage, DdsLevelCountsEndAtOnePixel) {
    struct Case {
        const char* code;
        uint32_t count;
        int blockSize, expectedLevels;
    } cases[] = {{"DXT5", 0, 16, 1}, {"DXT3", 10, 16, 3}, {"DXT1", 2, 8, 2}};
    for (const Case& c : cases) {
        load(fixtures::dds(4, 4, c.count, c.code, Bytes(size_t(c.blockSize) * 3, 0)));
        ASSERT_TRUE(_ok) << c.code;
        EXPECT_EQ(_image->getNumberOfMipmaps(), c.expectedLevels) << c.code;
        // Reset by hand so that the next load and TearDown do not release this image again.
        _image->release();
        _image = nullptr;
    }
}

TEST_F(CompressedImage, DdsRefusesDamagedHeaders) {
    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        {"blocks cut short", fixtures::dds(8, 8, 1, "DXT1", Bytes(31, 0))},
        {"a second level missing", fixtures::dds(8, 8, 2, "DXT1", Bytes(32, 0))},
        {"unknown four-character code", fixtures::dds(4, 4, 1, "DXT2", Bytes(16, 0))},
        {"zero size", fixtures::dds(0, 0, 1, "DXT1", Bytes(8, 0))},
        {"a size past the limit", fixtures::dds(8192, 8192, 1, "DXT1", Bytes(8, 0))},
        {"only the magic", Bytes{'D', 'D', 'S', ' '}},
    };
    // An 8 x 8 DXT1 image needs 4 blocks of 8 bytes, which is 32 bytes, so 31 bytes is short. Two
    // levels need 32 + 8 = 40 bytes.
    for (const Case& c : cases) EXPECT_FALSE(loads(c.file)) << c.name;
}

TEST_F(CompressedImage, KtxLevelsFollowTheirImageSizeFields) {
    // 8 x 8 ATC RGB with 8 bytes of key-value data: level 0 four high-bit blocks, level 1 one
    // low-bit block.
    load(fixtures::ktx(0x8C92, 8, 8, 2, Bytes(8, 0xAA), {fixtures::repeat(kAtcHighBits, 4), kAtcLowBits}));
    ASSERT_TRUE(_ok);
    EXPECT_EQ(_image->getFileType(), Image::Format::ATITC);
    EXPECT_EQ(_image->getRenderFormat(), PF::RGBA8888);
    ASSERT_EQ(_image->getNumberOfMipmaps(), 2);
    EXPECT_EQ(_image->getMipmaps()[0].len, 8 * 8 * 4);
    EXPECT_EQ(_image->getMipmaps()[1].len, 4 * 4 * 4);
    // Each KTX level is preceded by its 4-byte image size, so level 1's block starts 4 bytes after
    // level 0's 32 bytes.
    EXPECT_EQ(firstPixel(0), (std::vector<int>{0, 0, 248, 255}));
    // The first colour's byte 1 reads bits 4-9, so the top low bit shows in it as 4.
    EXPECT_EQ(firstPixel(1), (std::vector<int>{248, 4, 0, 255})) << "read 4 bytes past the first level";

    // An interpolated-alpha block with end points 0 and 255 and all indices 0, placed before the
    // colour block, so pixel 0 takes alpha 0 and the high-bit colour.
    Bytes interpolated = {0, 255, 0, 0, 0, 0, 0, 0};
    fixtures::append(interpolated, kAtcHighBits);
    load(fixtures::ktx(0x87EE, 4, 4, 1, {}, {interpolated}));
    ASSERT_TRUE(_ok);
    EXPECT_EQ(firstPixel(0), (std::vector<int>{0, 0, 248, 0}));
}

TEST_F(CompressedImage, KtxRefusesDamagedHeaders) {
    Bytes keyValuesPastTheEnd = fixtures::ktx(0x8C92, 4, 4, 1, {}, {kAtcHighBits});
    // Writes a length near the 32-bit maximum into the key-value byte count at offset 60 of an
    // otherwise valid file.
    fixtures::putLE32(keyValuesPastTheEnd, 60, 0xFFFFFFF0u);
    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        {"key-value data past the end", keyValuesPastTheEnd},
        {"a second level missing", fixtures::ktx(0x8C92, 8, 8, 2, {}, {fixtures::repeat(kAtcHighBits, 4)})},
        {"unknown internal format", fixtures::ktx(0x8C94, 4, 4, 1, {}, {kAtcHighBits})},
        {"a width past the limit", fixtures::ktx(0x8C92, 0x7FFFFFFF, 4, 1, {}, {kAtcHighBits})},
    };
    // Each row is reported by name, so the failing header is identified without stopping the other
    // rows.
    for (const Case& c : cases) EXPECT_FALSE(loads(c.file)) << c.name;
}

}  // namespace
}  // namespace tovik
