// Compressed containers made into textures on llvmpipe, which samples ETC1-free S3TC but neither
// PVRTC nor ATC: S3TC blocks go up as they are, ATC and ETC1 are decoded in software, PVRTC is
// refused. Every texture is drawn into a framebuffer and read back as pixels.
#include <gtest/gtest.h>

#include <vector>

#include "fixtures/CompressedFixtures.h"
#include "renderer/GLEnvironment.h"
#include "tovik/base/Configuration.h"
#include "tovik/platform/Image.h"
#include "tovik/platform/S3TC.h"
#include "tovik/renderer/GLStateCache.h"
#include "tovik/renderer/Texture2D.h"

namespace tovik {
namespace {

using PF = Texture2D::PixelFormat;
using fixtures::Bytes;

GLuint compile(GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// Level 0 of any texture, drawn with nearest sampling onto an RGBA framebuffer of its size and
// read back: row y of the result is row y of the texture's data.
Bytes drawTexture(const Texture2D* texture) {
    const int width = texture->getPixelsWide(), height = texture->getPixelsHigh();
    GLint previousFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);

    GLuint target = 0, framebuffer = 0;
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, width, height);
    glDisable(GL_BLEND);
    glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT);

    const GLuint program = glCreateProgram();
    const GLuint vertex = compile(GL_VERTEX_SHADER,
                                  "attribute vec2 p; varying vec2 t;"
                                  "void main() { t = p * 0.5 + 0.5; gl_Position = vec4(p, 0.0, 1.0); }");
    const GLuint fragment = compile(GL_FRAGMENT_SHADER,
                                    "precision mediump float; varying vec2 t; uniform sampler2D s;"
                                    "void main() { gl_FragColor = texture2D(s, t); }");
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glBindAttribLocation(program, 0, "p");
    glLinkProgram(program);
    glUseProgram(program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture->getName());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glUniform1i(glGetUniformLocation(program, "s"), 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const GLfloat corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    Bytes pixels(size_t(width) * height * 4, 0);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());

    glDisableVertexAttribArray(0);
    glDeleteProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previousFramebuffer));
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &target);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    // The state cache's idea of the bound program, texture and attributes is stale now;
    // invalidating it resets the matrix stacks, so the other tests' 2D projection comes back.
    GL::invalidateStateCache();
    Director::getInstance()->setProjection(Director::Projection::_2D);
    return pixels;
}

void expectPixelsNear(const Bytes& actual, const Bytes& expected, int tolerance, const char* name) {
    ASSERT_EQ(actual.size(), expected.size()) << name;
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << name << " byte " << i;
    }
}

class CompressedTexture : public ::testing::Test {
protected:
    void SetUp() override { testing::glContext(); }
    void TearDown() override {
        if (_texture != nullptr) _texture->release();
        if (_image != nullptr) _image->release();
    }

    // The file decoded and made into a texture; false when either step fails.
    bool makeTexture(const Bytes& file) {
        _image = new Image();
        if (!_image->initWithImageData(file.data(), ssize_t(file.size()))) return false;
        _texture = new Texture2D();
        return _texture->initWithImage(_image) && _texture->getName() != 0;
    }

    Image* _image = nullptr;
    Texture2D* _texture = nullptr;
};

// 8 x 8 DXT1: an opaque four-colour block, an opaque one, a three-colour block with transparent
// black at index 3, and a white one.
const Bytes kDxt1Blocks = {
    0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x1B, 0x00, 0xFF,  // red over blue, varied indices
    0x1F, 0x00, 0x00, 0xF8, 0x00, 0x00, 0x00, 0x00,  // blue under red, index 0: blue
    0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4,  // blue under red, indices 0 to 3 per row
    0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // white
};

TEST_F(CompressedTexture, S3tcBlocksGoUpAsTheyAreAndSampleLikeTheSoftwareDecoder) {
    ASSERT_TRUE(Configuration::getInstance()->supportsS3TC()) << "llvmpipe samples S3TC";
    ASSERT_TRUE(makeTexture(fixtures::dds(8, 8, 1, "DXT1", kDxt1Blocks)));
    EXPECT_EQ(_image->getRenderFormat(), PF::S3TC_DXT1);
    EXPECT_EQ(_image->getDataLen(), 32);
    EXPECT_EQ(_texture->getPixelFormat(), PF::S3TC_DXT1);

    Bytes expected(8 * 8 * 4);
    s3tc_decode(kDxt1Blocks.data(), expected.data(), 8, 8, DXT1);
    const Bytes pixels = drawTexture(_texture);
    // The GPU expands 5-bit channels by replicating their top bits (31 -> 255) where the software
    // decoder multiplies by 8 (31 -> 248): within 8 of each other, interpolated colours included.
    expectPixelsNear(pixels, expected, 8, "DXT1");
    EXPECT_EQ(pixels[(4 * 8 + 3) * 4 + 3], 0) << "the transparent texel";
    EXPECT_EQ(pixels[(4 * 8 + 4) * 4 + 3], 255);
}

TEST_F(CompressedTexture, S3tcMipmapChainsUploadEveryLevel) {
    // DXT5 8 x 8 down to 1 x 1: 4 + 1 + 1 + 1 blocks of 16 bytes, alpha 255 over red.
    const Bytes block = {255, 255, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};
    ASSERT_TRUE(makeTexture(fixtures::dds(8, 8, 4, "DXT5", fixtures::repeat(block, 7))));
    EXPECT_EQ(_image->getNumberOfMipmaps(), 4);
    EXPECT_EQ(_image->getMipmaps()[3].len, 16);
    EXPECT_TRUE(_texture->hasMipmaps());
    const Bytes pixels = drawTexture(_texture);
    expectPixelsNear(Bytes(pixels.begin(), pixels.begin() + 4), {248, 0, 0, 255}, 8, "DXT5 level 0");
}

TEST_F(CompressedTexture, AtcIsDecodedInSoftwareWhereTheGpuLacksIt) {
    ASSERT_FALSE(Configuration::getInstance()->supportsATITC()) << "llvmpipe has no ATC";
    // 4 x 4 explicit alpha: alphas 0, 17, 34, 51 on the first row over the ATC colours whose
    // high bits (byte 2, blue) fade into their low bits (byte 0, red).
    const Bytes block = {0x10, 0x32, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x7C, 0x1F, 0x00, 0xE4, 0, 0, 0};
    ASSERT_TRUE(makeTexture(fixtures::ktx(0x8C93, 4, 4, 1, Bytes(4, 0), {block})));
    EXPECT_EQ(_image->getRenderFormat(), PF::RGBA8888);
    EXPECT_EQ(_texture->getPixelFormat(), PF::RGBA8888);
    const Bytes pixels = drawTexture(_texture);
    const Bytes firstRow = {0, 0, 248, 0, 81, 0, 162, 17, 162, 0, 81, 34, 248, 0, 0, 51};
    expectPixelsNear(Bytes(pixels.begin(), pixels.begin() + 16), firstRow, 0, "ATC first row");
    EXPECT_EQ(pixels[4 * 4 + 3], 255);
}

TEST_F(CompressedTexture, Etc1IsDecodedInSoftware) {
    const Bytes block = {0x8F, 0x40, 0x21, 0x1C, 0x20, 0x01, 0x00, 0x01};
    ASSERT_TRUE(makeTexture(fixtures::pkm(4, 4, 4, 4, block)));
    EXPECT_EQ(_image->getRenderFormat(), PF::RGB888);
    const Bytes pixels = drawTexture(_texture);
    EXPECT_EQ(std::vector<int>(pixels.begin(), pixels.begin() + 4), (std::vector<int>{128, 60, 26, 255}));
    EXPECT_EQ(std::vector<int>(pixels.begin() + (4 + 3) * 4, pixels.begin() + (4 + 3) * 4 + 4),
              (std::vector<int>{208, 0, 0, 255}));
}

TEST_F(CompressedTexture, PvrtcIsRefusedAndUncompressedPvrUploads) {
    ASSERT_FALSE(Configuration::getInstance()->supportsPVRTC()) << "llvmpipe has no PVRTC";
    Image refused;
    const Bytes pvrtc = fixtures::pvrV2(8, 8, 0x19, 4, 32, Bytes(32, 0));
    EXPECT_FALSE(refused.initWithImageData(pvrtc.data(), ssize_t(pvrtc.size())));
    const Bytes pvrtcV3 = fixtures::pvrV3(2, 0, 8, 8, 1, {}, Bytes(32, 0));
    EXPECT_FALSE(refused.initWithImageData(pvrtcV3.data(), ssize_t(pvrtcV3.size())));

    // 2 x 2 RGBA8888, one level.
    const Bytes texels = {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 100, 110, 120, 255};
    ASSERT_TRUE(makeTexture(fixtures::pvrV3(0x0808080861626772ULL, 0, 2, 2, 1, {}, texels)));
    EXPECT_EQ(_texture->getPixelFormat(), PF::RGBA8888);
    expectPixelsNear(drawTexture(_texture), texels, 0, "PVR RGBA8888");
}

}  // namespace
}  // namespace tovik
