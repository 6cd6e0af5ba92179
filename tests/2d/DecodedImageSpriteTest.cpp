// Decoded files drawn through a sprite over a known background and read back: the pixel format
// and the premultiplied flag an image reports must make the sprite's blend give the file's
// colours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SpriteTestSupport.h"
#include "fixtures/ImageFixtures.h"
#include "tovik/2d/Sprite.h"

namespace tovik {
namespace {

constexpr Color4B kBackground(40, 80, 160, 255);
constexpr int kScale = 8;  // each texel covers 8 x 8 pixels

class DecodedImageSpriteTest : public testing::SpriteTest {
protected:
    // Draws the 2 x 2 image centred in the scene over the background, nearest-texel sampling.
    void drawOverBackground(const fixtures::Bytes& file, const std::string& key) {
        auto* image = new Image();
        ASSERT_TRUE(image->initWithImageData(file.data(), ssize_t(file.size()))) << key;
        Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(image, key);
        image->release();
        ASSERT_NE(texture, nullptr) << key;
        texture->setAliasTexParameters();

        const std::vector<unsigned char> backgroundPixels = {kBackground.r, kBackground.g, kBackground.b,
                                                             kBackground.a};
        Sprite* background = Sprite::createWithTexture(testing::textureFromPixels("background", backgroundPixels, 1, 1));
        background->setScale(testing::kSceneSize);
        background->setPosition(testing::kSceneSize / 2.0f, testing::kSceneSize / 2.0f);
        root->addChild(background);

        Sprite* sprite = Sprite::createWithTexture(texture);
        sprite->setScale(kScale);
        sprite->setPosition(testing::kSceneSize / 2.0f, testing::kSceneSize / 2.0f);
        root->addChild(sprite);
        renderScene();
    }

    // The drawn colour of texel (column, row), row 0 the image's top row.
    Color4B texelOnScreen(int column, int row) const {
        const int x = testing::kSceneSize / 2 - kScale + column * kScale + kScale / 2;
        const int y = testing::kSceneSize / 2 + kScale - row * kScale - kScale / 2;
        return gl->pixel(x, y);
    }

    // Straight colour `rgb` with alpha `a` over the background.
    static Color4B over(int r, int g, int b, int a) {
        auto mix = [a](int c, int under) { return GLubyte((c * a + under * (255 - a) + 127) / 255); };
        return Color4B(mix(r, kBackground.r), mix(g, kBackground.g), mix(b, kBackground.b), 255);
    }

    void expectTexels(const std::vector<Color4B>& expected, const std::string& name) const {
        for (int i = 0; i < 4; ++i) {
            const Color4B actual = texelOnScreen(i % 2, i / 2);
            EXPECT_NEAR(actual.r, expected[i].r, 1) << name << " texel " << i;
            EXPECT_NEAR(actual.g, expected[i].g, 1) << name << " texel " << i;
            EXPECT_NEAR(actual.b, expected[i].b, 1) << name << " texel " << i;
        }
    }
};

TEST_F(DecodedImageSpriteTest, SixteenBitTgaDrawsItsColours) {
    for (const bool topOrigin : {true, false}) {
        for (const bool runLength : {false, true}) {
            const std::string name = std::string("tga16 ") + (topOrigin ? "top" : "bottom") + (runLength ? " rle" : "");
            root->removeAllChildren();
            drawOverBackground(fixtures::tga16Quad(topOrigin, runLength), name);
            const fixtures::Bytes rgba = fixtures::tga16QuadTopFirst(topOrigin);
            std::vector<Color4B> expected;
            for (int i = 0; i < 4; ++i) expected.push_back(over(rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]));
            expectTexels(expected, name);
        }
    }
}

TEST_F(DecodedImageSpriteTest, GreyAlphaTiffBlendsAsItsAlphaSays) {
    // Half-transparent grey, opaque white, fully transparent, quarter-opaque grey.
    drawOverBackground(fixtures::encodeTiffGreyAlpha(2, 2, {200, 128, 255, 255, 0, 0, 100, 64}), "grey alpha tiff");
    expectTexels({over(200, 200, 200, 128), over(255, 255, 255, 255), over(0, 0, 0, 0), over(100, 100, 100, 64)},
                 "grey alpha tiff");
}

}  // namespace
}  // namespace tovik
