// Render textures on llvmpipe: a scene drawn into one reads back as the same pixels the screen
// shows, the engine's framebuffer, viewport and matrices come back afterwards, and bad sizes
// or an unmatched end are refused without harm.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <vector>

#include "SpriteTestSupport.h"
#include "tovik/2d/RenderTexture.h"
#include "tovik/2d/Sprite.h"
#include "tovik/base/Configuration.h"
#include "tovik/base/Log.h"
#include "tovik/platform/Image.h"

namespace tovik {
namespace {

using testing::kBlue;
using testing::kGreen;
using testing::kRed;
using testing::kSceneSize;
using testing::kYellow;

// The RGBA of pixel (x, y) of an image, y counted from the image's top row.
Color4B imagePixel(Image* image, int x, int y) {
    // The byte offset is row times width plus column, times 4 bytes per RGBA pixel, so the image
    // must be four bytes per pixel. The cast to size_t comes before the multiply, so large images
    // cannot overflow int. Example: width 64 and (2, 3) give (3 * 64 + 2) * 4 = 776.
    const unsigned char* p = image->getData() + (static_cast<size_t>(y) * image->getWidth() + x) * 4;
    return Color4B(p[0], p[1], p[2], p[3]);
}

// All 16 elements are compared exactly, with no tolerance, so a restored matrix must hold the very
// same values.
bool sameMatrix(const Mat4& a, const Mat4& b) { return std::equal(a.m, a.m + 16, b.m); }

// Alpha is compared unless told otherwise: the screen's alpha is never shown.
::testing::AssertionResult near(Color4B actual, Color4B expected, int tolerance, bool withAlpha = true) {
    // The unsigned channels promote to int, so negative differences come out right. When alpha is
    // ignored, its delta is forced to 0 rather than skipped.
    const int deltas[4] = {actual.r - expected.r, actual.g - expected.g, actual.b - expected.b,
                           withAlpha ? actual.a - expected.a : 0};
    for (int delta : deltas) {
        if (std::abs(delta) > tolerance) {
            // The message prints all four channels, alpha included, even when alpha was not
            // compared.
            return ::testing::AssertionFailure()
                   << "(" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b) << ", " << int(actual.a)
                   << ") instead of (" << int(expected.r) << ", " << int(expected.g) << ", " << int(expected.b)
                   << ", " << int(expected.a) << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// The fixture uses root, gl and renderScene from testing::SpriteTest, so a scene built here can be
// drawn both into a texture and onto the screen.
class RenderTextureTest : public testing::SpriteTest {
protected:
    // A scene worth comparing: the quadrant texture filling the frame, with a half-transparent,
    // rotated copy over its centre.
    void buildScene() {
        Sprite* background = Sprite::createWithTexture(testing::quadrantTexture());
        // Scaled by 4 and centred at (32, 32), the background puts one quadrant colour in each
        // corner. The checks at 2 and 61 read those corners.
        background->setScale(4);
        background->setPosition(32, 32);
        root->addChild(background);
        Sprite* overlay = Sprite::createWithTexture(testing::quadrantTexture());
        overlay->setScale(1.5f);
        overlay->setRotation(30);
        // Opacity 128 makes the overlay blend with the background, so a difference in blending
        // between texture and screen would show.
        overlay->setOpacity(128);
        overlay->setPosition(30, 34);
        root->addChild(overlay);
    }

    // Draws the root into `texture` (cleared to opaque black, as the screen is) and reads it back.
    Image* renderInto(RenderTexture* texture, bool flip = true) {
        // The frame starts before begin, and the image is read only after render(), so the draws
        // queued between begin and end have reached the texture.
        gl->beginFrame();
        texture->beginWithClear(0, 0, 0, 1);
        root->visit(gl->renderer(), Mat4::IDENTITY, 0);
        texture->end();
        gl->renderer()->render();
        return texture->newImage(flip);
    }

    static GLint boundFramebuffer() {
        // The -1 start value tells a query that wrote nothing apart from a real binding of
        // framebuffer 0.
        GLint framebuffer = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        return framebuffer;
    }
    static std::vector<GLint> viewport() {
        // GL_VIEWPORT writes four ints: x, y, width and height.
        std::vector<GLint> box(4);
        glGetIntegerv(GL_VIEWPORT, box.data());
        return box;
    }
};

TEST_F(RenderTextureTest, SceneReadsBackAsTheScreenShowsIt) {
    buildScene();
    RenderTexture* texture = RenderTexture::create(kSceneSize, kSceneSize);
    ASSERT_NE(texture, nullptr);
    // The projection is captured before rendering so it can be compared exactly once the texture
    // is done.
    const Mat4 projectionBefore = Director::getInstance()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);

    Image* image = renderInto(texture);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(boundFramebuffer(), static_cast<GLint>(gl->view()->getDefaultFramebuffer()))
        << "the engine's framebuffer is bound again";
    EXPECT_EQ(viewport(), (std::vector<GLint>{0, 0, kSceneSize, kSceneSize}));
    EXPECT_TRUE(sameMatrix(Director::getInstance()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION),
                           projectionBefore));

    // The same root is then drawn to the screen, giving the reference pixels.
    renderScene();
    ASSERT_EQ(image->getWidth(), kSceneSize);
    ASSERT_EQ(image->getHeight(), kSceneSize);
    int mismatches = 0;
    for (int y = 0; y < kSceneSize; ++y) {
        for (int x = 0; x < kSceneSize; ++x) {
            // The flipped image counts rows from the top, while the screen's y counts up, so
            // screen row y is image row kSceneSize - 1 - y. For example, screen y 0 is the image's
            // last row. A tolerance of 1 absorbs rounding.
            const auto match = near(imagePixel(image, x, kSceneSize - 1 - y), gl->pixel(x, y), 1);
            // Only the first three mismatches are reported, but all of them are counted, so the
            // total still fails the test.
            if (!match && ++mismatches <= 3) {
                ADD_FAILURE() << "at " << x << ", " << y << ": " << match.message();
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    // A few pixels by hand, so that two equally wrong pictures can't pass.
    EXPECT_TRUE(near(imagePixel(image, 2, 2), kRed, 0));
    EXPECT_TRUE(near(imagePixel(image, 61, 2), kGreen, 0));
    EXPECT_TRUE(near(imagePixel(image, 2, 61), kBlue, 0));
    EXPECT_TRUE(near(imagePixel(image, 61, 61), kYellow, 0));
    image->release();
}

TEST_F(RenderTextureTest, SmallerTextureSeesItsPointsAtTheScreensScale) {
    buildScene();
    // The 32 x 16 texture keeps the screen's scale, so it holds the screen's lower-left 32 x 16
    // pixels rather than a shrunk scene. The viewport must still return to the full size.
    RenderTexture* texture = RenderTexture::create(32, 16);
    ASSERT_NE(texture, nullptr);
    Image* image = renderInto(texture);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(viewport(), (std::vector<GLint>{0, 0, kSceneSize, kSceneSize}));
    renderScene();
    ASSERT_EQ(image->getWidth(), 32);
    ASSERT_EQ(image->getHeight(), 16);
    // A step of 5 samples x at 0, 5, …, 30 and y at 0, 5, 10, 15.
    for (int y = 0; y < 16; y += 5) {
        for (int x = 0; x < 32; x += 5) {
            EXPECT_TRUE(near(imagePixel(image, x, 15 - y), gl->pixel(x, y), 1)) << "at " << x << ", " << y;
        }
    }
    image->release();
}

// The quadrant scene has red at the top left and blue at the bottom left.
TEST_F(RenderTextureTest, NewImageFlipsRowsOnlyWhenAsked) {
    buildScene();
    RenderTexture* texture = RenderTexture::create(kSceneSize, kSceneSize);
    ASSERT_NE(texture, nullptr);
    // One texture serves both passes. Each pass clears it first, so the second pass cannot see the
    // first pass's picture.
    for (bool flip : {true, false}) {
        SCOPED_TRACE(flip ? "flipped" : "as read");
        Image* image = renderInto(texture, flip);
        ASSERT_NE(image, nullptr);
        // Flipped, row 0 is the top (red). As read, row 0 is GL's bottom row (blue).
        EXPECT_TRUE(near(imagePixel(image, 2, 0), flip ? kRed : kBlue, 0)) << "first row";
        EXPECT_TRUE(near(imagePixel(image, 2, kSceneSize - 1), flip ? kBlue : kRed, 0)) << "last row";
        // The read-back image must hold straight alpha, not premultiplied.
        EXPECT_FALSE(image->hasPremultipliedAlpha());
        image->release();
    }
}

// Drawn on the screen, the node shows its texture the right way up through its flipped sprite.
TEST_F(RenderTextureTest, NodeShowsItsTextureUprightOnTheScreen) {
    buildScene();
    renderScene();
    std::vector<Color4B> direct;
    for (int y = 0; y < kSceneSize; y += 7) {
        for (int x = 0; x < kSceneSize; x += 7) {
            direct.push_back(gl->pixel(x, y));
        }
    }

    RenderTexture* texture = RenderTexture::create(kSceneSize, kSceneSize);
    ASSERT_NE(texture, nullptr);
    Image* image = renderInto(texture);
    ASSERT_NE(image, nullptr);
    // Only the texture's content matters from here on, so the image goes at once.
    image->release();
    // The sprite is centred on the node.
    texture->setPosition(32, 32);
    gl->beginFrame();
    texture->visit(gl->renderer(), Mat4::IDENTITY, 0);
    gl->renderFrame();
    size_t i = 0;
    for (int y = 0; y < kSceneSize; y += 7) {
        for (int x = 0; x < kSceneSize; x += 7) {
            // Tolerance 1 covers rounding from the extra pass through the texture.
            EXPECT_TRUE(near(gl->pixel(x, y), direct[i++], 1, false)) << "at " << x << ", " << y;
        }
    }
}

TEST_F(RenderTextureTest, ChildrenAreDrawnIntoTheTextureOnlyWithAutoDraw) {
    RenderTexture* texture = RenderTexture::create(kSceneSize, kSceneSize);
    ASSERT_NE(texture, nullptr);
    Sprite* child = Sprite::createWithTexture(testing::quadrantTexture());
    child->setScale(4);
    child->setPosition(32, 32);
    texture->addChild(child);
    // These stored clear settings are what the node's own visit uses when it auto draws.
    // Transparent black makes an undrawn texture read (0, 0, 0, 0).
    texture->setClearFlags(GL_COLOR_BUFFER_BIT);
    texture->setClearColor(Color4F(0, 0, 0, 0));

    // False runs first, so the texture is checked before any auto draw has put the child into it.
    for (bool autoDraw : {false, true}) {
        SCOPED_TRACE(autoDraw ? "auto draw" : "no auto draw");
        texture->setAutoDraw(autoDraw);
        gl->beginFrame();
        texture->visit(gl->renderer(), Mat4::IDENTITY, 0);
        gl->renderer()->render();
        Image* image = texture->newImage(true);
        ASSERT_NE(image, nullptr);
        // Pixel (2, 2) from the top falls in the child's red quadrant.
        EXPECT_TRUE(near(imagePixel(image, 2, 2), autoDraw ? kRed : Color4B(0, 0, 0, 0), 0));
        image->release();
    }
}

TEST_F(RenderTextureTest, ClearsUseTheStoredValuesAndRestoreTheGLs) {
    RenderTexture* texture = RenderTexture::create(8, 8);
    ASSERT_NE(texture, nullptr);
    glClearColor(0.25f, 0.5f, 0.75f, 1);
    gl->beginFrame();  // clears the screen to black: the clear colour is now (0, 0, 0, 1)
    texture->beginWithClear(1, 0, 0, 1);
    EXPECT_EQ(texture->getClearFlags(), static_cast<GLbitfield>(GL_COLOR_BUFFER_BIT));
    // The four-argument form clears colour only and stores depth 0 and stencil 0.
    EXPECT_EQ(texture->getClearDepth(), 0);
    EXPECT_EQ(texture->getClearStencil(), 0);
    texture->end();
    gl->renderer()->render();
    GLfloat clearColor[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    // After end and render, GL's clear colour is the screen's (0, 0, 0, 1), not the texture's red.
    EXPECT_EQ(std::vector<GLfloat>(clearColor, clearColor + 4), (std::vector<GLfloat>{0, 0, 0, 1}));

    Image* image = texture->newImage(true);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(near(imagePixel(image, 0, 0), kRed, 0));
    EXPECT_TRUE(near(imagePixel(image, 7, 7), kRed, 0));
    image->release();

    struct Form {
        const char* name;
        std::function<void()> begin;
        GLbitfield flags;
    };
    // Passing a depth adds the depth flag, and passing a stencil as well adds the stencil flag.
    // The lambdas capture texture by reference.
    const std::vector<Form> forms = {
        {"with depth", [&] { texture->beginWithClear(0, 0, 0, 0, 0.5f); }, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT},
        {"with stencil", [&] { texture->beginWithClear(0, 0, 0, 0, 0.5f, 3); },
         GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        form.begin();
        texture->end();
        EXPECT_EQ(texture->getClearFlags(), form.flags);
        EXPECT_EQ(texture->getClearDepth(), 0.5f);
    }
    // The stencil is checked after the loop because only the second form sets it to 3.
    EXPECT_EQ(texture->getClearStencil(), 3);
    gl->renderer()->render();
}

TEST_F(RenderTextureTest, DepthStencilBufferOnlyWhenAsked) {
    RenderTexture* plain = RenderTexture::create(16, 16);
    ASSERT_NE(plain, nullptr);
    // A plain create gives no depth renderbuffer, so its name is 0.
    EXPECT_EQ(plain->getDepthRenderBuffer(), 0u);

    RenderTexture* deep = RenderTexture::create(16, 16, Texture2D::PixelFormat::RGBA8888, RenderTexture::kDepth24Stencil8);
    ASSERT_NE(deep, nullptr);
    ASSERT_NE(deep->getDepthRenderBuffer(), 0u);
    GLint previous = boundFramebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, deep->getFramebuffer());
    GLint depth = 0;
    GLint stencil = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                          &depth);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &stencil);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glBindFramebuffer(GL_FRAMEBUFFER, previous);
    EXPECT_EQ(depth, static_cast<GLint>(deep->getDepthRenderBuffer()));
    // One combined depth24-stencil8 renderbuffer is attached at both points, so both queries
    // return its name.
    EXPECT_EQ(stencil, static_cast<GLint>(deep->getDepthRenderBuffer())) << "one buffer serves both";
}

TEST_F(RenderTextureTest, SizesItCannotServeAreRefused) {
    // The context's maximum texture size is the limit every refusal below is measured against.
    const int largest = Configuration::getInstance()->getMaxTextureSize();
    ASSERT_GT(largest, 0);
    struct Case {
        int width, height;
    };
    // Static so that the captureless lambda can append to it.
    static std::string logged;
    setLogConsoleHook([](const char* message) { logged += message; });
    // The cases are zero and negative sizes, one past the maximum on either axis, and INT_MAX
    // sizes whose pixel counts cannot fit an int.
    for (const Case& size : std::vector<Case>{{0, 10}, {10, 0}, {-4, 10}, {largest + 1, 1}, {1, largest + 1},
                                              {INT_MAX, 1}, {1, INT_MAX}, {INT_MAX, INT_MAX}}) {
        logged.clear();
        EXPECT_EQ(RenderTexture::create(size.width, size.height), nullptr) << size.width << " x " << size.height;
        // Every refusal must log this text, not only return null.
        EXPECT_NE(logged.find("RenderTexture: refused"), std::string::npos) << logged;
    }
    // Points whose pixels on a denser screen are beyond an int.
    Director* director = Director::getInstance();
    const float scale = director->getContentScaleFactor();
    director->setContentScaleFactor(2);
    // At scale 2, INT_MAX / 2 + 1 points is INT_MAX + 1 pixels, which is one past what an int
    // holds.
    for (const int width : {INT_MAX / 2 + 1, INT_MAX}) {
        logged.clear();
        EXPECT_EQ(RenderTexture::create(width, 1), nullptr) << width << " at scale 2";
        EXPECT_NE(logged.find("RenderTexture: refused"), std::string::npos) << logged;
    }
    // The hook is removed before the sizes that should be accepted.
    setLogConsoleHook(nullptr);
    // Half the largest width in points is the largest in pixels there.
    RenderTexture* half = RenderTexture::create(largest / 2, 1);
    // The scale is restored before the assertion, so a failure cannot leave scale 2 for later
    // code.
    director->setContentScaleFactor(scale);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->getFullViewport().size.width, largest / 2 * 2);

    RenderTexture* edge = RenderTexture::create(largest, 1);
    ASSERT_NE(edge, nullptr) << "the largest texture itself is fine";
    // The viewport here is expected to be exactly largest pixels wide.
    EXPECT_EQ(edge->getFullViewport().size.width, largest);
}

TEST_F(RenderTextureTest, EndWithoutBeginChangesNothing) {
    RenderTexture* texture = RenderTexture::create(8, 8);
    ASSERT_NE(texture, nullptr);
    Director* director = Director::getInstance();
    Mat4 marker;
    // A rotation, unlike identity, makes any pop or reload by the stray end show up on the
    // modelview stack.
    Mat4::createRotationX(0.5f, &marker);
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, marker);

    texture->end();
    EXPECT_TRUE(sameMatrix(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), marker))
        << "someone else's matrix stays";
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);

    // A full frame after the stray end must still finish with the default framebuffer bound.
    gl->beginFrame();
    gl->renderer()->render();
    EXPECT_EQ(boundFramebuffer(), static_cast<GLint>(gl->view()->getDefaultFramebuffer()));

    // And the texture still works afterwards.
    texture->beginWithClear(0, 0, 1, 1);
    texture->end();
    gl->renderer()->render();
    Image* image = texture->newImage(true);
    ASSERT_NE(image, nullptr);
    // Pixel (3, 3) lies inside the 8 x 8 texture cleared to blue.
    EXPECT_TRUE(near(imagePixel(image, 3, 3), kBlue, 0));
    image->release();
}

}  // namespace
}  // namespace tovik
