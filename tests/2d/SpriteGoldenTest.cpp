// Small sprite scenes drawn on llvmpipe, read back and compared with reference images in
// tests/data/golden. Each scene also checks a few pixels whose colour follows from the quadrant
// texture by hand, so a reference can't silently enshrine a wrong picture.
#include <gtest/gtest.h>

#include "SpriteTestSupport.h"
#include "tovik/2d/Sprite.h"
#include "tovik/2d/SpriteFrame.h"

namespace tovik {
namespace {

using testing::kBlack;
using testing::kBlue;
using testing::kGreen;
using testing::kRed;
using testing::kWhite;
using testing::kYellow;
using testing::matchesGolden;

constexpr int kExact = 2;  // per channel, for pixels one opaque sprite covers
constexpr int kBlend = 6;  // per channel, where translucent sprites mix

class SpriteGoldenTest : public testing::SpriteTest {
protected:
    void expectPixel(int x, int y, Color4B expected, int tolerance = kExact) {
        const Color4B actual = gl->pixel(x, y);
        EXPECT_NEAR(actual.r, expected.r, tolerance) << "at " << x << ", " << y;
        EXPECT_NEAR(actual.g, expected.g, tolerance) << "at " << x << ", " << y;
        EXPECT_NEAR(actual.b, expected.b, tolerance) << "at " << x << ", " << y;
    }
    Sprite* add(Sprite* sprite, float x, float y) {
        sprite->setPosition(x, y);
        root->addChild(sprite);
        return sprite;
    }
};

// The whole quadrant texture as a frame packed turned by 90 degrees, trimmed from 24 x 20 with
// the offset (2, -1): the image sits at (6, 1) inside its box, and the texture's top-left
// corner (red) lands at the bottom-left, its top-right (green) at the top-left.
TEST_F(SpriteGoldenTest, RotatedTrimmedFrame) {
    SpriteFrame* frame = SpriteFrame::createWithTexture(testing::quadrantTexture(), Rect(0, 0, 16, 16), true,
                                                        Vec2(2, -1), Size(24, 20));
    Sprite* sprite = add(Sprite::createWithSpriteFrame(frame), 32, 32);
    EXPECT_TRUE(sprite->getOffsetPosition().equals(Vec2(6, 1)));
    renderScene();

    // The box's bottom-left is (20, 22); the image covers (26, 23) to (42, 39).
    expectPixel(28, 25, kRed);
    expectPixel(28, 37, kGreen);
    expectPixel(40, 25, kBlue);
    expectPixel(40, 37, kYellow);
    expectPixel(24, 30, kBlack);  // trimmed away
    expectPixel(43, 30, kBlack);
    EXPECT_TRUE(matchesGolden(*gl, "sprite_rotated_trimmed", kExact, Rect::ZERO, kBlend));
}

// Four sprites of the texture, plain and flipped; the colour at each one's top-left corner
// names the flip.
TEST_F(SpriteGoldenTest, FlippedSprites) {
    add(Sprite::createWithTexture(testing::quadrantTexture()), 12, 48);
    add(Sprite::createWithTexture(testing::quadrantTexture()), 32, 48)->setFlippedX(true);
    add(Sprite::createWithTexture(testing::quadrantTexture()), 52, 48)->setFlippedY(true);
    Sprite* both = add(Sprite::createWithTexture(testing::quadrantTexture()), 32, 20);
    both->setFlippedX(true);
    both->setFlippedY(true);
    renderScene();

    expectPixel(5, 54, kRed);     // plain: red top-left, yellow bottom-right
    expectPixel(18, 42, kYellow);
    expectPixel(25, 54, kGreen);  // flipped X
    expectPixel(45, 54, kBlue);   // flipped Y
    expectPixel(25, 26, kYellow);  // both
    expectPixel(38, 14, kRed);
    EXPECT_TRUE(matchesGolden(*gl, "sprite_flipped", kExact, Rect::ZERO, kBlend));
}

// A white square, and over it a tinted, half-transparent quadrant sprite reaching past its edge.
TEST_F(SpriteGoldenTest, TintedHalfTransparentSpriteOverAnother) {
    Sprite* under = add(Sprite::create(), 24, 24);
    under->setTextureRect(Rect(0, 0, 32, 32));  // covers (8, 8) to (40, 40)
    Sprite* over = add(Sprite::createWithTexture(testing::quadrantTexture()), 40, 40);
    over->setScale(2);  // covers (24, 24) to (56, 56)
    over->setColor(Color3B(255, 128, 0));
    over->setOpacity(128);
    renderScene();

    // Straight alpha: texture x tint x 0.5 + destination x 0.5.
    expectPixel(12, 12, kWhite);
    expectPixel(28, 28, Color4B(128, 128, 128, 255), kBlend);  // blue x tint = black, over white
    expectPixel(28, 52, Color4B(128, 0, 0, 255), kBlend);      // red over black
    expectPixel(52, 52, Color4B(0, 64, 0, 255), kBlend);       // green x 0.5 tint, over black
    expectPixel(52, 28, Color4B(128, 64, 0, 255), kBlend);     // yellow, over black
    EXPECT_TRUE(matchesGolden(*gl, "sprite_tinted_translucent", kExact, Rect(24, 24, 32, 32), kBlend));
}

// One sprite far off screen is culled; a visible one beside it still draws.
TEST_F(SpriteGoldenTest, CulledSprite) {
    Sprite* culled = add(Sprite::createWithTexture(testing::quadrantTexture()), 200, 32);
    add(Sprite::createWithTexture(testing::quadrantTexture()), 32, 32);
    renderScene();

    EXPECT_FALSE(culled->isInsideBounds());
    expectPixel(26, 38, kRed);
    expectPixel(60, 60, kBlack);
    EXPECT_TRUE(matchesGolden(*gl, "sprite_culled", kExact, Rect::ZERO, kBlend));
}

}  // namespace
}  // namespace tovik
