// Textures on a real GL context: uploads in every path, the formats they end in, what GL holds
// afterwards (read back through a framebuffer), unpack alignment, filtering and the failures.
#include "tovik/renderer/Texture2D.h"

#include <gtest/gtest.h>
#include <png.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "fixtures/ImageFixtures.h"
#include "renderer/GLEnvironment.h"
#include "renderer/GLTestContext.h"
#include "tovik/base/Configuration.h"
#include "tovik/base/Log.h"
#include "tovik/director/Director.h"
#include "tovik/platform/Image.h"

namespace tovik {
namespace {

using PF = Texture2D::PixelFormat;
using fixtures::Bytes;

// Collects every message sent to the console hook; each refusal test clears it first and then
// searches it for the expected wording.
std::string s_logged;
void keepLog(const char* message) { s_logged += message; }

// An image whose reported size can be set beyond what any decoder accepts.
class OversizedImage : public Image {
public:
    // Builds a valid 1x1 image and then overwrites the protected size fields, so size checks see a
    // width and height that no real buffer backs. The pixel is static so its bytes stay valid for
    // the image's whole life, whether initWithRawData copies them or not.
    OversizedImage(int width, int height) {
        static unsigned char pixel[4] = {0, 0, 0, 0};
        initWithRawData(pixel, 4, 1, 1, 8, false);
        _width = width;
        _height = height;
    }
};

// Owns one reference to a reference-counted object and releases it on destruction. The move
// constructor nulls the source so a moved-from Holder releases nothing, which lets decoded()
// return one without a double release; copying is deleted for the same reason.
template <class T>
struct Holder {
    T* object;
    explicit Holder(T* created) : object(created) {}
    Holder(Holder&& other) noexcept : object(other.object) { other.object = nullptr; }
    Holder(const Holder&) = delete;
    ~Holder() {
        if (object != nullptr) object->release();
    }
    T* operator->() const { return object; }
    T* get() const { return object; }
};

// EXPECT is used because ASSERT cannot appear in a function that returns a value; after a failed
// decode the image is still returned and the caller's own checks fail.
Holder<Image> decoded(const Bytes& file) {
    Holder<Image> image(new Image());
    EXPECT_TRUE(image->initWithImageData(file.data(), ssize_t(file.size())));
    return image;
}

// Level 0 of a colour-renderable texture, read back as RGBA bytes.
Bytes readTexture(const Texture2D* texture) {
    // Reads level 0 through a framebuffer. An empty result means the format cannot be attached as
    // a colour target.
    Bytes pixels = testing::GLTestContext::readTexture(texture->getName(), texture->getPixelsWide(), texture->getPixelsHigh());
    if (pixels.empty()) {
        ADD_FAILURE() << "texture is not colour-renderable";
        // Zeros of the right size, width × height × 4, keep later size comparisons and indexing in
        // range after the failure is recorded.
        pixels.assign(size_t(texture->getPixelsWide()) * texture->getPixelsHigh() * 4, 0);
    }
    return pixels;
}

// Binds the texture to GL_TEXTURE_2D and leaves it bound. MipmapsFiltersAndRefusals relies on this
// when it sets a filter directly with glTexParameteri.
GLint texParameter(const Texture2D* texture, GLenum name) {
    glBindTexture(GL_TEXTURE_2D, texture->getName());
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

class Texture2DTest : public ::testing::Test {
protected:
    // The default alpha format is static and shared by every test, so it is saved here and put
    // back in TearDown, whatever a test sets.
    void SetUp() override {
        testing::glContext();
        _savedFormat = Texture2D::getDefaultAlphaPixelFormat();
    }
    void TearDown() override { Texture2D::setDefaultAlphaPixelFormat(_savedFormat); }
    PF _savedFormat = PF::AUTO;
};

TEST_F(Texture2DTest, ImagesUploadInTheTargetFormatWithTheirPixels) {
    // Two pixels: (200, 100, 50, 255) and (16, 32, 64, 255), as PNG RGB and RGBA.
    const Bytes rgb = fixtures::encodePng(2, 1, PNG_COLOR_TYPE_RGB, 8, {200, 100, 50, 16, 32, 64});
    const Bytes rgba = fixtures::encodePng(2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {200, 100, 50, 255, 16, 32, 64, 255});
    // tolerance is the largest difference allowed per read-back byte: 0 for 8-bit channels, 8 for
    // 5- and 6-bit channels and 16 for 4-bit ones, which lose the low four bits of every value.
    struct Case {
        const char* name;
        const Bytes& file;
        PF asked;
        PF expected;
        Bytes readBack;
        int tolerance;
    } cases[] = {
        {"RGB888 expanded to RGBA8888", rgb, PF::RGBA8888, PF::RGBA8888, {200, 100, 50, 255, 16, 32, 64, 255}, 0},
        {"automatic keeps RGB888", rgb, PF::AUTO, PF::RGB888, {200, 100, 50, 255, 16, 32, 64, 255}, 0},
        {"none keeps the image's format", rgba, PF::NONE, PF::RGBA8888, {200, 100, 50, 255, 16, 32, 64, 255}, 0},
        // 5 and 6 bits per channel come back expanded by the GL: within 8 of the source.
        {"RGBA8888 to RGB565", rgba, PF::RGB565, PF::RGB565, {200, 100, 50, 255, 16, 32, 64, 255}, 8},
        {"RGBA8888 to RGBA4444", rgba, PF::RGBA4444, PF::RGBA4444, {200, 100, 50, 255, 16, 32, 64, 255}, 16},
    };
    for (const Case& c : cases) {
        Holder<Image> image = decoded(c.file);
        Holder<Texture2D> texture(new Texture2D());
        ASSERT_TRUE(texture->initWithImage(image.get(), c.asked)) << c.name;
        EXPECT_NE(texture->getName(), 0u) << c.name;
        EXPECT_EQ(texture->getPixelFormat(), c.expected) << c.name;
        EXPECT_EQ(texture->getPixelsWide(), 2);
        EXPECT_EQ(texture->getPixelsHigh(), 1);
        EXPECT_EQ(texture->getMaxS(), 1.0f);
        EXPECT_NE(texture->getGLProgram(), nullptr) << "the position-texture program";
        if (c.expected == PF::RGB888) continue;  // not colour-renderable everywhere
        const Bytes pixels = readTexture(texture.get());
        ASSERT_EQ(pixels.size(), c.readBack.size());
        for (size_t i = 0; i < pixels.size(); ++i) {
            EXPECT_NEAR(pixels[i], c.readBack[i], c.tolerance) << c.name << " byte " << i;
        }
    }
}

// With RGBA8888 as the default, the grey image is expanded to it; with AUTO the same grey image
// keeps one byte per pixel as I8. Only the RGBA source reports premultiplied alpha.
TEST_F(Texture2DTest, DefaultFormatAndPremultipliedFlagComeFromTheImage) {
    Texture2D::setDefaultAlphaPixelFormat(PF::RGBA8888);
    Holder<Image> grey = decoded(fixtures::encodePng(1, 1, PNG_COLOR_TYPE_GRAY, 8, {9}));
    Holder<Texture2D> fromGrey(new Texture2D());
    ASSERT_TRUE(fromGrey->initWithImage(grey.get()));
    EXPECT_EQ(fromGrey->getPixelFormat(), PF::RGBA8888) << "grey is expanded with the default format";
    EXPECT_FALSE(fromGrey->hasPremultipliedAlpha());

    Holder<Image> rgba = decoded(fixtures::encodePng(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {9, 9, 9, 9}));
    Holder<Texture2D> fromRgba(new Texture2D());
    ASSERT_TRUE(fromRgba->initWithImage(rgba.get()));
    EXPECT_TRUE(fromRgba->hasPremultipliedAlpha());

    Texture2D::setDefaultAlphaPixelFormat(PF::AUTO);
    Holder<Texture2D> automatic(new Texture2D());
    ASSERT_TRUE(automatic->initWithImage(grey.get()));
    EXPECT_EQ(automatic->getPixelFormat(), PF::I8);
}

// initWithData leaves GL_UNPACK_ALIGNMENT set, so it is read back right after each upload. The
// expected values are the largest of 8, 4, 2 and 1 that divides the row length: 9 bytes gives 1, 8
// gives 8, 4 gives 4, 2 gives 2, and a 5-byte A8 row gives 1.
TEST_F(Texture2DTest, UnpackAlignmentFollowsTheRowLength) {
    struct Case {
        PF format;
        int width;
        GLint alignment;
    } cases[] = {
        {PF::RGB888, 3, 1},    // 9 bytes per row
        {PF::RGBA8888, 2, 8},  // 8 bytes
        {PF::RGBA8888, 1, 4},  // 4 bytes
        {PF::RGB565, 1, 2},    // 2 bytes
        {PF::A8, 5, 1},
    };
    // 64 bytes cover every case; the longest row is 9 bytes.
    const Bytes data(64, 0x7F);
    for (const Case& c : cases) {
        Holder<Texture2D> texture(new Texture2D());
        ASSERT_TRUE(texture->initWithData(data.data(), ssize_t(data.size()), c.format, c.width, 1, Size()));
        GLint alignment = 0;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, c.alignment) << "width " << c.width;
    }
}

TEST_F(Texture2DTest, MipmapsFiltersAndRefusals) {
    // Four levels of RGBA: 8x8, 4x4, 2x2, 1x1.
    std::vector<Bytes> levels = {Bytes(256, 1), Bytes(64, 2), Bytes(16, 3), Bytes(4, 4)};
    // Each level has its own vector, from 8×8×4 = 256 bytes down to 1×1×4 = 4, so every length
    // matches its level's size.
    _MipmapInfo infos[4];
    for (int i = 0; i < 4; ++i) {
        infos[i].address = levels[size_t(i)].data();
        infos[i].len = int32_t(levels[size_t(i)].size());
    }
    Holder<Texture2D> texture(new Texture2D());
    ASSERT_TRUE(texture->initWithMipmaps(infos, 4, PF::RGBA8888, 8, 8));
    EXPECT_TRUE(texture->hasMipmaps());
    // With no filter setter called, a mipmapped texture filters linearly within the nearest level
    // and clamps at its edges.
    EXPECT_EQ(texParameter(texture.get(), GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(texParameter(texture.get(), GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(texParameter(texture.get(), GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);

    // Switches to nearest sampling but keeps the nearest-level mipmap selection.
    texture->setAliasTexParameters();
    EXPECT_EQ(texParameter(texture.get(), GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_NEAREST);
    EXPECT_EQ(texParameter(texture.get(), GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    // Already aliased: a second call changes nothing, even filters set behind its back.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    texture->setAliasTexParameters();
    EXPECT_EQ(texParameter(texture.get(), GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    // Anti-aliasing restores the linear filters.
    texture->setAntiAliasTexParameters();
    EXPECT_EQ(texParameter(texture.get(), GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);

    // Every refusal here leaves name 0: zero levels, ETC with no table row, NONE, and a null
    // image.
    Holder<Texture2D> refused(new Texture2D());
    EXPECT_FALSE(refused->initWithMipmaps(infos, 0, PF::RGBA8888, 8, 8));
    EXPECT_FALSE(refused->initWithMipmaps(infos, 1, PF::ETC, 8, 8)) << "no row in the table";
    EXPECT_FALSE(refused->initWithMipmaps(infos, 1, PF::NONE, 8, 8));
    EXPECT_EQ(refused->getName(), 0u);
    EXPECT_FALSE(refused->initWithImage(nullptr));
}

// The wide and the tall image are refused first on the same texture, so the final success also
// shows that those refusals left it usable.
TEST_F(Texture2DTest, ImagesBeyondTheMaximumTextureSizeAreRefused) {
    const int maximum = Configuration::getInstance()->getMaxTextureSize();
    ASSERT_GT(maximum, 0);
    Holder<Image> atLimit(new OversizedImage(1, 1));
    Holder<Image> wide(new OversizedImage(maximum + 1, 1));
    Holder<Image> tall(new OversizedImage(1, maximum + 1));
    Holder<Texture2D> texture(new Texture2D());
    EXPECT_FALSE(texture->initWithImage(wide.get()));
    EXPECT_FALSE(texture->initWithImage(tall.get()));
    EXPECT_TRUE(texture->initWithImage(atLimit.get()));
}

TEST_F(Texture2DTest, UpdateReplacesARectangleInTheTexturesFormat) {
    Holder<Texture2D> empty(new Texture2D());
    const Bytes red = {255, 0, 0, 255};
    // A texture that was never initialised has nothing to update, so the call fails.
    EXPECT_FALSE(empty->updateWithData(red.data(), 0, 0, 1, 1));

    const Bytes black(16, 0);
    Holder<Texture2D> texture(new Texture2D());
    ASSERT_TRUE(texture->initWithData(black.data(), 16, PF::RGBA8888, 2, 2, Size(2, 2)));
    // Writes one pixel at x 1, y 1; in a 2×2 RGBA read-back that is pixel 1×2 + 1 = 3, at bytes 12
    // to 15.
    ASSERT_TRUE(texture->updateWithData(red.data(), 1, 1, 1, 1));
    const Bytes pixels = readTexture(texture.get());
    EXPECT_EQ(Bytes(pixels.begin() + 12, pixels.end()), red);
    // Pixel 0 stays black with alpha 0, so only the rectangle changed.
    EXPECT_EQ(Bytes(pixels.begin(), pixels.begin() + 4), (Bytes{0, 0, 0, 0}));
    EXPECT_NE(texture->getDescription().find("Dimensions = 2 x 2 | Coordinates = (1.00, 1.00)"), std::string::npos);
}

TEST_F(Texture2DTest, TextTexturesFollowTheDefaultFormat) {
    FontDefinition definition;
    definition.fontSize = 16;
    Holder<Texture2D> empty(new Texture2D());
    // Empty and null strings are refused, and so is the vertical alignment 3, cast in from outside
    // the enumerators.
    EXPECT_FALSE(empty->initWithString("", definition));
    EXPECT_FALSE(empty->initWithString(nullptr, definition));
    definition.vertAlignment = static_cast<TextVAlignment>(3);
    EXPECT_FALSE(empty->initWithString("Hi", definition));
    definition.vertAlignment = TextVAlignment::TOP;

    // Text textures take the default alpha format: RGBA8888 here, and RGBA4444 below after
    // conversion.
    Texture2D::setDefaultAlphaPixelFormat(PF::RGBA8888);
    Holder<Texture2D> text(new Texture2D());
    ASSERT_TRUE(text->initWithString("Hi", definition));
    EXPECT_EQ(text->getPixelFormat(), PF::RGBA8888);
    EXPECT_GT(text->getPixelsWide(), 0);
    EXPECT_TRUE(text->hasPremultipliedAlpha());

    Texture2D::setDefaultAlphaPixelFormat(PF::RGBA4444);
    Holder<Texture2D> converted(new Texture2D());
    ASSERT_TRUE(converted->initWithString("Hi", definition));
    EXPECT_EQ(converted->getPixelFormat(), PF::RGBA4444);
}

// 1 << 20 bytes is exactly 512 × 512 × 4, so the RGBA rows test lengths around that bound. RGB888
// at 3×2 needs 3×3×2 = 18 bytes with no row padding, so 17 is refused and 18 is accepted.
TEST_F(Texture2DTest, DataItsLengthOrSizeCannotHoldIsRefusedAndTheTextureStays) {
    const int largest = Configuration::getInstance()->getMaxTextureSize();
    ASSERT_GT(largest, 0);
    // One buffer for every row: each row says how much of it the texture may read.
    const Bytes buffer(size_t(1) << 20, 0x40);
    struct Case {
        const char* name;
        ssize_t length;
        PF format;
        int width, height;
    } refused[] = {
        {"sixteen bytes as 512 x 512 RGBA", 16, PF::RGBA8888, 512, 512},
        {"one byte short of 512 x 512 RGBA", (ssize_t(1) << 20) - 1, PF::RGBA8888, 512, 512},
        {"one byte short of two rows of three RGB pixels", 17, PF::RGB888, 3, 2},
        {"a negative length", -1, PF::A8, 1, 1},
        {"a length beyond 32 bits", ssize_t(1) << 32, PF::A8, 1, 1},
        {"a width of INT_MAX", ssize_t(buffer.size()), PF::A8, INT_MAX, 1},
        {"a height of INT_MAX", ssize_t(buffer.size()), PF::A8, 1, INT_MAX},
        {"a negative width", ssize_t(buffer.size()), PF::RGBA8888, -2, 2},
        {"one beyond the largest width", ssize_t(buffer.size()), PF::A8, largest + 1, 1},
    };
    // A valid 2×2 texture is made first, so each refusal can be shown to leave its name, size and
    // format untouched.
    Holder<Texture2D> texture(new Texture2D());
    ASSERT_TRUE(texture->initWithData(buffer.data(), 16, PF::RGBA8888, 2, 2, Size(2, 2)));
    const GLuint name = texture->getName();
    setLogConsoleHook(keepLog);
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        s_logged.clear();
        EXPECT_FALSE(texture->initWithData(buffer.data(), c.length, c.format, c.width, c.height, Size()));
        // Each refusal must log a line with this prefix. The hook is removed after the loop so
        // that later logging does not go into s_logged.
        EXPECT_NE(s_logged.find("Texture2D: refused"), std::string::npos) << s_logged;
        // Nothing was asked of the GL: the texture drawn so far is still there.
        EXPECT_EQ(texture->getName(), name);
        EXPECT_EQ(texture->getPixelsWide(), 2);
        EXPECT_EQ(texture->getPixelFormat(), PF::RGBA8888);
    }
    setLogConsoleHook(nullptr);

    // Exactly the bytes the size needs are enough, and so are more.
    EXPECT_TRUE(texture->initWithData(buffer.data(), ssize_t(buffer.size()), PF::RGBA8888, 512, 512, Size()));
    EXPECT_TRUE(texture->initWithData(buffer.data(), 18, PF::RGB888, 3, 2, Size()));
    // A width of exactly the largest size is accepted for A8 when the length covers it, while one
    // more is refused in the table above.
    EXPECT_TRUE(texture->initWithData(buffer.data(), ssize_t(buffer.size()), PF::A8, largest, 1, Size()));
}

// Level 2 should be 2×2×4 = 16 bytes but has 15. The log names the level by its zero-based index,
// and no GL texture is left behind.
TEST_F(Texture2DTest, MipmapLevelsShorterThanTheirSizeAreRefused) {
    // Four levels of RGBA, 8x8 down to 1x1, the third one byte short.
    std::vector<Bytes> levels = {Bytes(256, 1), Bytes(64, 2), Bytes(15, 3), Bytes(4, 4)};
    _MipmapInfo infos[4];
    for (int i = 0; i < 4; ++i) {
        infos[i].address = levels[size_t(i)].data();
        infos[i].len = int32_t(levels[size_t(i)].size());
    }
    setLogConsoleHook(keepLog);
    s_logged.clear();
    Holder<Texture2D> texture(new Texture2D());
    EXPECT_FALSE(texture->initWithMipmaps(infos, 4, PF::RGBA8888, 8, 8));
    setLogConsoleHook(nullptr);
    EXPECT_NE(s_logged.find("level 2"), std::string::npos) << s_logged;
    EXPECT_EQ(texture->getName(), 0u);
}

// At content scale 2, both 2000000000 and INT_MAX double past INT_MAX (2147483647), and
// -2000000000 doubles below INT_MIN, so each size is refused with a log that mentions the font
// size.
TEST_F(Texture2DTest, TextSizesBeyondAnIntAtTheContentScaleAreRefused) {
    FontDefinition definition;
    definition.fontName = "DejaVu Sans";
    Director* director = Director::getInstance();
    const float scale = director->getContentScaleFactor();
    // The content scale is global state on the director singleton, so it is saved first and
    // restored at the end.
    director->setContentScaleFactor(2.0f);
    setLogConsoleHook(keepLog);
    for (const int32_t size : {2000000000, INT_MAX, -2000000000}) {
        SCOPED_TRACE(size);
        s_logged.clear();
        definition.fontSize = size;
        Holder<Texture2D> text(new Texture2D());
        EXPECT_FALSE(text->initWithString("Hi", definition));
        EXPECT_NE(s_logged.find("font size"), std::string::npos) << s_logged;
    }
    setLogConsoleHook(nullptr);
    // A normal size at the same scale still succeeds, so the refusals came from the size alone.
    definition.fontSize = 16;
    Holder<Texture2D> text(new Texture2D());
    EXPECT_TRUE(text->initWithString("Hi", definition));
    director->setContentScaleFactor(scale);
}

}  // namespace
}  // namespace tovik
