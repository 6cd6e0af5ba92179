// Labels drawn on llvmpipe and compared with reference images in tests/data/golden, each beside
// a few facts computed by hand from the font's metrics, so a reference can't enshrine a wrong
// layout.
#include <gtest/gtest.h>

#include "2d/FontTestSupport.h"
#include "2d/SpriteTestSupport.h"
#include "tovik/2d/Label.h"
#include "tovik/2d/LabelAtlas.h"
#include "tovik/2d/LayerColor.h"
#include "tovik/2d/Scene.h"
#include "tovik/renderer/TextureCache.h"

namespace tovik {
namespace {

using testing::matchesGolden;

// Text edges are anti-aliased: llvmpipe and the references may round them differently.
constexpr int kText = 8;

class LabelGoldenTest : public testing::SpriteTest {
protected:
    Label* add(Label* label, float x, float y) {
        EXPECT_NE(label, nullptr);
        label->setAnchorPoint(Vec2::ZERO);
        label->setPosition(x, y);
        root->addChild(label);
        return label;
    }
    // Whether any pixel of the row band [y0, y1) x [x0, x1) is lit.
    bool lit(int x0, int x1, int y0, int y1) const {
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const Color4B p = gl->pixel(x, y);
                if (p.r + p.g + p.b > 120) return true;
            }
        }
        return false;
    }
};

// The score font's "0" (37 pixels wide, x offset -1, advance 39) in a width of 200 points,
// left, centred and right, scaled by 0.28 to fit three lines of 75 into the frame.
TEST_F(LabelGoldenTest, BitmapFontInThreeAlignments) {
    const TextHAlignment alignments[] = {TextHAlignment::LEFT, TextHAlignment::CENTER, TextHAlignment::RIGHT};
    // Line right edge 36 (offset -1 plus width 37): shifted by 0, 100 - 18 and 200 - 36.
    const float expectedLeft[] = {-1, 81, 163};
    for (int i = 0; i < 3; ++i) {
        Label* label = Label::createWithBMFont(testing::builtBitmapFont(), "0", alignments[i]);
        ASSERT_NE(label, nullptr);
        label->setDimensions(200, 0);
        label->setScale(0.28f);
        add(label, 4, 43.0f - 21 * i);
        EXPECT_FLOAT_EQ(label->getContentSize().width, 200);
        EXPECT_FLOAT_EQ(label->getLettersInfo()[0].position.x, expectedLeft[i]) << i;
        EXPECT_EQ(label->getStringNumLines(), 1);
    }
    renderScene();
    // Each "0" lies within its alignment's third of the 56-pixel band and nowhere else.
    EXPECT_TRUE(lit(4, 16, 46, 60));
    EXPECT_FALSE(lit(20, 64, 46, 60));
    EXPECT_TRUE(lit(26, 38, 25, 39));
    EXPECT_FALSE(lit(0, 20, 25, 39));
    EXPECT_TRUE(lit(49, 60, 4, 18));
    EXPECT_FALSE(lit(0, 40, 4, 18));
    EXPECT_TRUE(matchesGolden(*gl, "label_bitmap_alignments", kText, Rect::ZERO, kText));
}

// The game's TrueType font with an outline, a shadow and a glow.
TEST_F(LabelGoldenTest, TrueTypeOutlineShadowAndGlow) {
    Label* outlined = add(Label::createWithTTF("Ab", testing::builtTrueTypeFont(), 16), 4, 44);
    outlined->enableOutline(Color4B(255, 0, 0, 255), 2);
    EXPECT_EQ(outlined->getLabelEffect(), LabelEffect::OUTLINE);
    EXPECT_EQ(outlined->getTTFConfig().outlineSize, 2);

    Label* shadowed = add(Label::createWithTTF("Ab", testing::builtTrueTypeFont(), 16), 4, 24);
    shadowed->setTextColor(Color4B(255, 255, 0, 255));
    shadowed->enableShadow(Color4B(0, 0, 255, 255), Size(3, -3));

    Label* glowing = add(Label::createWithTTF("Ab", testing::builtTrueTypeFont(), 16), 4, 2);
    glowing->enableGlow(Color4B(0, 255, 0, 255));
    EXPECT_EQ(glowing->getLabelEffect(), LabelEffect::GLOW);
    EXPECT_TRUE(glowing->getTTFConfig().distanceFieldEnabled);
    EXPECT_FLOAT_EQ(glowing->getScaleX(), 1.0f);  // the distance field's scale stays hidden

    renderScene();
    // Red appears only around the outlined letters, blue only in the shadow.
    bool red = false;
    bool blue = false;
    for (int y = 40; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) red = red || (gl->pixel(x, y).r > 150 && gl->pixel(x, y).g < 80);
    }
    for (int y = 18; y < 40; ++y) {
        for (int x = 0; x < 64; ++x) blue = blue || (gl->pixel(x, y).b > 150 && gl->pixel(x, y).r < 80);
    }
    EXPECT_TRUE(red);
    EXPECT_TRUE(blue);
    EXPECT_TRUE(matchesGolden(*gl, "label_ttf_effects", kText, Rect::ZERO, kText));
}

// Japanese in a CJK font, wrapped at a width of 56 points: two lines.
TEST_F(LabelGoldenTest, JapaneseBrokenAtTheWidth) {
    const std::string font = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    // "Nihongo desu" (five letters of 16 pixels): three on the first line, two on the second.
    Label* label = Label::createWithTTF("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xA7\xE3\x81\x99", font, 16,
                                        Size(56, 0));
    add(label, 4, 12);
    label->getContentSize();
    EXPECT_EQ(label->getStringNumLines(), 2);
    EXPECT_EQ(label->getStringLength(), 6);  // five letters and the inserted line feed
    const auto& letters = label->getLettersInfo();
    EXPECT_NEAR(letters[4].position.x, letters[0].position.x, 2);  // "de" starts the second line
    EXPECT_LT(letters[4].position.y, letters[0].position.y);
    renderScene();
    EXPECT_TRUE(matchesGolden(*gl, "label_japanese_two_lines", kText, Rect::ZERO, kText));
}

// A label in character-map mode over the statistics glyphs.
TEST_F(LabelGoldenTest, CharacterMapLabel) {
    Texture2D* glyphs = Director::getInstance()->getTextureCache()->getTextureForKey("/tk_fps_images");
    ASSERT_NE(glyphs, nullptr);
    Label* label = add(Label::createWithCharMap(glyphs, 12, 32, '.'), 2, 16);
    label->setString("4.2");
    EXPECT_TRUE(label->getContentSize().equals(Size(36, 32)));
    EXPECT_FLOAT_EQ(label->getLettersInfo()[2].position.x, 24);
    renderScene();
    EXPECT_TRUE(lit(2, 14, 16, 48));   // "4"
    EXPECT_FALSE(lit(38, 64, 0, 64));  // nothing past the third cell
    EXPECT_TRUE(matchesGolden(*gl, "label_charmap", kText, Rect::ZERO, kText));
}

// The director's statistics over a frame of a grey layer.
TEST_F(LabelGoldenTest, StatisticsOverAFrame) {
    Director* director = Director::getInstance();
    director->setContentScaleFactor(2.0f);  // fresh labels, whatever earlier tests showed
    director->setContentScaleFactor(1.0f);
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(60, 60, 90, 255)));
    director->runWithScene(scene);
    director->setDisplayStats(true);
    director->startAnimation();
    for (int frame = 0; frame < 8; ++frame) {
        gl->clock().advanceMicroseconds(16667);
        gl->beginFrame();
        director->drawScene();
    }
    gl->renderFrame();
    director->setDisplayStats(false);
    director->replaceScene(Scene::create());
    director->setNextScene();
    // The layer, then the three labels in one call (one texture): two, counted a frame before.
    EXPECT_EQ(director->getDrawnBatchesLabel()->getString(), "GL calls:     2");
    EXPECT_EQ(director->getFrameRateLabel()->getString(), "60.0 / 0.000");
    EXPECT_TRUE(matchesGolden(*gl, "label_statistics", kText, Rect::ZERO, kText));
}

}  // namespace
}  // namespace tovik
