// The nine-slice sprite: how the image is cut, how the slices are placed and scaled, and what
// it looks like at three sizes.
#include <gtest/gtest.h>

#include "2d/SpriteTestSupport.h"
#include "tovik/2d/Sprite.h"
#include "tovik/2d/SpriteBatchNode.h"
#include "tovik/2d/SpriteFrame.h"
#include "tovik/extension/Scale9Sprite.h"

namespace tovik {
namespace {

using extension::Scale9Sprite;
using testing::kBlue;
using testing::kGreen;
using testing::kRed;
using testing::kYellow;

constexpr Color4B kMagenta(255, 0, 255, 255);
constexpr Color4B kOrange(255, 128, 0, 255);
constexpr Color4B kCyan(0, 255, 255, 255);
constexpr Color4B kBlackPixel(0, 0, 0, 255);

// A 12 x 12 image cut in thirds of 4 pixels: corners red (top-left), green (top-right), blue
// (bottom-left) and yellow (bottom-right); top and bottom edges magenta, left and right edges
// orange; the centre cyan.
Texture2D* nineTexture() {
    std::vector<unsigned char> pixels(12 * 12 * 4);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            const int column = x / 4;
            const int row = y / 4;
            Color4B c = kCyan;
            if (row != 1 && column != 1) {
                c = row == 0 ? (column == 0 ? kRed : kGreen) : (column == 0 ? kBlue : kYellow);
            } else if (row != 1) {
                c = kMagenta;
            } else if (column != 1) {
                c = kOrange;
            }
            unsigned char* p = &pixels[static_cast<size_t>((y * 12 + x) * 4)];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
    Texture2D* texture = testing::textureFromPixels("nine-slices", pixels, 12, 12);
    texture->setAliasTexParameters();
    return texture;
}

class Scale9SpriteTest : public testing::SpriteTest {
protected:
    Scale9Sprite* make(const Rect& capInsets = Rect::ZERO) {
        auto* sprite = Scale9Sprite::create();
        sprite->initWithBatchNode(SpriteBatchNode::createWithTexture(nineTexture(), 9), Rect::ZERO, capInsets);
        return sprite;
    }
    void expectPixel(int x, int y, Color4B expected) {
        const Color4B actual = gl->pixel(x, y);
        EXPECT_NEAR(actual.r, expected.r, 2) << "at " << x << ", " << y;
        EXPECT_NEAR(actual.g, expected.g, 2) << "at " << x << ", " << y;
        EXPECT_NEAR(actual.b, expected.b, 2) << "at " << x << ", " << y;
    }
};

TEST_F(Scale9SpriteTest, ZeroInsetsCutTheImageIntoThirds) {
    Scale9Sprite* sprite = make();
    EXPECT_TRUE(sprite->getInnerRect().equals(Rect(4, 4, 4, 4)));
    EXPECT_TRUE(sprite->getOriginalSize().equals(Size(12, 12)));
    EXPECT_TRUE(sprite->getContentSize().equals(Size(12, 12)));
    // Top-left of the image is the top-left slice, bottom-right the bottom-right one.
    EXPECT_TRUE(sprite->getTopLeft()->getTextureRect().equals(Rect(0, 0, 4, 4)));
    EXPECT_TRUE(sprite->getCentre()->getTextureRect().equals(Rect(4, 4, 4, 4)));
    EXPECT_TRUE(sprite->getBottomRight()->getTextureRect().equals(Rect(8, 8, 4, 4)));
    EXPECT_EQ(sprite->getCentre()->getLocalZOrder(), 0);
    EXPECT_EQ(sprite->getTop()->getLocalZOrder(), 1);
    EXPECT_EQ(sprite->getBottomLeft()->getLocalZOrder(), 2);
}

TEST_F(Scale9SpriteTest, UnevenInsetsGiveUnevenSlicesAndScales) {
    // Left 2, top 3, centre 6 x 4: right 4, bottom 5.
    Scale9Sprite* sprite = make(Rect(2, 3, 6, 4));
    EXPECT_TRUE(sprite->getTopRight()->getTextureRect().equals(Rect(8, 0, 4, 3)));
    EXPECT_TRUE(sprite->getBottomLeft()->getTextureRect().equals(Rect(0, 7, 2, 5)));
    sprite->setPreferredSize(Size(30, 20));
    EXPECT_TRUE(sprite->getPreferredSize().equals(Size(30, 20)));
    root->addChild(sprite);
    renderScene();
    // Sizable: 30 - 2 - 4 = 24 wide, 20 - 3 - 5 = 12 high.
    EXPECT_FLOAT_EQ(sprite->getCentre()->getScaleX(), 24.0f / 6);
    EXPECT_FLOAT_EQ(sprite->getCentre()->getScaleY(), 12.0f / 4);
    EXPECT_TRUE(sprite->getBottomRight()->getPosition().equals(Vec2(26, 0)));
    EXPECT_TRUE(sprite->getTopLeft()->getPosition().equals(Vec2(0, 17)));
    EXPECT_TRUE(sprite->getRight()->getPosition().equals(Vec2(26, 5)));
    EXPECT_FLOAT_EQ(sprite->getRight()->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(sprite->getRight()->getScaleY(), 3.0f);
    EXPECT_TRUE(sprite->getTop()->getPosition().equals(Vec2(2, 17)));
    EXPECT_FLOAT_EQ(sprite->getTop()->getScaleX(), 4.0f);
}

TEST_F(Scale9SpriteTest, SizeBelowTheCornersMirrorsTheMiddle) {
    Scale9Sprite* sprite = make();
    sprite->setContentSize(Size(6, 6));
    root->addChild(sprite);
    renderScene();
    EXPECT_FLOAT_EQ(sprite->getCentre()->getScaleX(), -0.5f);
    EXPECT_FLOAT_EQ(sprite->getCentre()->getScaleY(), -0.5f);
    EXPECT_TRUE(sprite->getBottomRight()->getPosition().equals(Vec2(2, 0)));
}

TEST_F(Scale9SpriteTest, CapInsetsKeepTheSizeAndNewFramesResetTheInsets) {
    Scale9Sprite* sprite = make();
    sprite->setPreferredSize(Size(40, 30));
    sprite->setCapInsets(Rect(1, 1, 10, 10));
    EXPECT_TRUE(sprite->getContentSize().equals(Size(40, 30)));
    EXPECT_TRUE(sprite->getCapInsets().equals(Rect(1, 1, 10, 10)));

    sprite->setInsetLeft(3);
    sprite->setInsetBottom(2);
    EXPECT_TRUE(sprite->getInnerRect().equals(Rect(3, 0, 9, 10)));

    sprite->setSpriteFrame(SpriteFrame::createWithTexture(nineTexture(), Rect(0, 0, 6, 6), false, Vec2::ZERO, Size(6, 6)));
    EXPECT_EQ(sprite->getInsetLeft(), 0);
    EXPECT_EQ(sprite->getInsetBottom(), 0);
    EXPECT_TRUE(sprite->getInnerRect().equals(Rect(2, 2, 2, 2)));
    EXPECT_TRUE(sprite->getOriginalSize().equals(Size(6, 6)));
}

TEST_F(Scale9SpriteTest, ColourAndOpacitySurviveARebuild) {
    Scale9Sprite* sprite = make();
    sprite->setColor(Color3B(255, 0, 0));
    sprite->setOpacity(128);
    EXPECT_EQ(sprite->getTopLeft()->getDisplayedColor(), Color3B(255, 0, 0));
    sprite->setSpriteFrame(SpriteFrame::createWithTexture(nineTexture(), Rect(0, 0, 12, 12), false, Vec2::ZERO, Size(12, 12)));
    for (Sprite* slice : {sprite->getTopLeft(), sprite->getCentre(), sprite->getBottomRight()}) {
        EXPECT_EQ(slice->getDisplayedColor(), Color3B(255, 0, 0));
        EXPECT_EQ(slice->getDisplayedOpacity(), 128);
    }
}

TEST_F(Scale9SpriteTest, WithoutAnImageThereIsNothingToColour) {
    Scale9Sprite* sprite = Scale9Sprite::create();
    ASSERT_NE(sprite, nullptr);
    sprite->setColor(Color3B(1, 2, 3));
    sprite->setOpacity(7);
    EXPECT_EQ(sprite->getColor(), Color3B::WHITE);
    EXPECT_EQ(sprite->getOpacity(), 255);
    EXPECT_EQ(sprite->getTopLeft(), nullptr);
    EXPECT_FALSE(sprite->updateWithBatchNode(nullptr, Rect::ZERO, false, Rect::ZERO));
}

TEST_F(Scale9SpriteTest, UnknownFramesAndFilesFail) {
    EXPECT_EQ(Scale9Sprite::createWithSpriteFrameName("no such frame"), nullptr);
    auto* sprite = Scale9Sprite::create();
    EXPECT_FALSE(sprite->initWithSpriteFrameName("no such frame", Rect::ZERO));
    // A file that can't be loaded leaves the node empty, but alive.
    Scale9Sprite* missing = Scale9Sprite::create("/no/such/image.png");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getBatchNode(), nullptr);
    root->addChild(missing);
    renderScene();
}

// A frame packed turned in its sheet: the slices' texture places are the turned rectangles.
TEST_F(Scale9SpriteTest, RotatedFrameSlicesComeFromTheTurnedRegion) {
    Scale9Sprite* sprite = Scale9Sprite::create();
    sprite->initWithBatchNode(SpriteBatchNode::createWithTexture(nineTexture(), 9), Rect(0, 0, 12, 6), true,
                              Rect::ZERO);
    EXPECT_TRUE(sprite->isRotated());
    // The 12 x 6 image stands in a 6 x 12 region: its top-left slice (0, 0, 4, 2) lies at the
    // region's top-right, its bottom-right slice (8, 4, 4, 2) at the bottom-left.
    const Rect topLeft = sprite->getTopLeft()->getTextureRect();
    const Rect bottomRight = sprite->getBottomRight()->getTextureRect();
    EXPECT_NEAR(topLeft.origin.x, 4, 1e-4);
    EXPECT_NEAR(topLeft.origin.y, 0, 1e-4);
    EXPECT_NEAR(bottomRight.origin.x, 0, 1e-4);
    EXPECT_NEAR(bottomRight.origin.y, 8, 1e-4);
    EXPECT_TRUE(topLeft.size.equals(Size(4, 2)));
    EXPECT_TRUE(sprite->getTopLeft()->isTextureRectRotated());
}

// Three sizes of the same image: wide, tall and large. Every corner stays 4 x 4 pixels.
TEST_F(Scale9SpriteTest, ThreeSizesGolden) {
    Scale9Sprite* wide = make();
    wide->setPreferredSize(Size(56, 12));
    wide->setPosition(32, 56);  // covers (4, 50) to (60, 62)
    Scale9Sprite* tall = make();
    tall->setPreferredSize(Size(12, 40));
    tall->setPosition(10, 24);  // covers (4, 4) to (16, 44)
    Scale9Sprite* large = make();
    large->setPreferredSize(Size(36, 36));
    large->setPosition(40, 24);  // covers (22, 6) to (58, 42)
    root->addChild(wide);
    root->addChild(tall);
    root->addChild(large);
    renderScene();

    // Wide: corners at the ends, the magenta top edge stretched over the middle.
    expectPixel(5, 61, kRed);
    expectPixel(59, 61, kGreen);
    expectPixel(5, 51, kBlue);
    expectPixel(59, 51, kYellow);
    expectPixel(30, 61, kMagenta);
    expectPixel(30, 56, kCyan);
    expectPixel(5, 56, kOrange);
    // Tall: the orange sides stretched.
    expectPixel(5, 43, kRed);
    expectPixel(5, 24, kOrange);
    expectPixel(10, 24, kCyan);
    expectPixel(15, 5, kYellow);
    // Large: corners 4 x 4, centre 28 x 28.
    expectPixel(23, 41, kRed);
    expectPixel(25, 38, kRed);
    expectPixel(24, 24, kOrange);
    expectPixel(40, 24, kCyan);
    expectPixel(57, 7, kYellow);
    expectPixel(40, 7, kMagenta);
    expectPixel(20, 24, kBlackPixel);
    EXPECT_TRUE(testing::matchesGolden(*gl, "scale9_three_sizes", 2, Rect::ZERO, 2));
}

}  // namespace
}  // namespace tovik
