// Layouts: clipping by stencil and by scissor (nested too), backgrounds, and what they look like.
// Each golden scene also checks pixels whose colour follows from the scene by hand.
#include <gtest/gtest.h>

#include <string>

#include "2d/NodeTestSupport.h"
#include "WidgetTestSupport.h"
#include "platform/ScratchDirectory.h"
#include "tovik/2d/DrawNode.h"
#include "tovik/2d/LayerColor.h"
#include "tovik/2d/LayerGradient.h"
#include "tovik/2d/Sprite.h"
#include "tovik/2d/SpriteFrame.h"
#include "tovik/base/ObjectFactory.h"
#include "tovik/base/PoolManager.h"
#include "tovik/extension/Scale9Sprite.h"
#include "tovik/platform/Image.h"
#include "tovik/ui/Layout.h"
#include "tovik/ui/LinearLayoutParameter.h"
#include "tovik/ui/RelativeLayoutParameter.h"

namespace tovik {
namespace {

using testing::kBlack;
using testing::kBlue;
using testing::kGreen;
using testing::kRed;
using testing::kWhite;
using testing::kYellow;
using ui::Layout;
using ui::LinearLayoutParameter;
using ui::Margin;
using ui::RelativeLayoutParameter;
using ui::Widget;

// Colours used only in this file, alongside the shared ones from the test support headers.
constexpr Color4B kCyan(0, 255, 255, 255);
constexpr Color4B kMagenta(255, 0, 255, 255);
// Backgrounds take a Color3B, so this drops the alpha of the Color4B constants that the pixel
// checks compare against.
constexpr Color3B rgb(Color4B c) { return Color3B(c.r, c.g, c.b); }

// Fixture that builds coloured layouts and checks rendered pixels; positions are in window pixels
// with y growing upwards, as the scene traces below work out.
class LayoutTest : public testing::WidgetTest {
protected:
    // A layout with a solid background: the visible stand-in for a widget.
    static Layout* box(Color4B colour, Size size, Vec2 position = Vec2::ZERO) {
        Layout* layout = Layout::create();
        layout->setContentSize(size);
        layout->setPosition(position);
        layout->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
        layout->setBackGroundColor(rgb(colour));
        return layout;
    }
    // The type is set before clipping is turned on. Enabling with the default type makes a
    // stencil, as StencilIsMadeOnlyWhileStencilClippingIsOn shows, so a scissor layout built this
    // way never has one.
    static Layout* clipping(Layout::ClippingType type, Color4B colour, Size size, Vec2 position) {
        Layout* layout = box(colour, size, position);
        layout->setClippingType(type);
        layout->setClippingEnabled(true);
        return layout;
    }
    // Compares red, green and blue within 2 each and ignores alpha, so small rounding in blending
    // does not fail a pixel.
    void expectPixel(int x, int y, Color4B expected) {
        const Color4B actual = gl->pixel(x, y);
        EXPECT_NEAR(actual.r, expected.r, 2) << "at " << x << ", " << y;
        EXPECT_NEAR(actual.g, expected.g, 2) << "at " << x << ", " << y;
        EXPECT_NEAR(actual.b, expected.b, 2) << "at " << x << ", " << y;
    }
    // Besides the hand-checked pixels, compares the whole frame with the stored image of the given
    // name.
    void golden(const std::string& name) { EXPECT_TRUE(testing::matchesGolden(*gl, name, 2, Rect::ZERO, 2)); }
};

// A blue 32 x 32 layout at (16, 16) and a red child crossing its top-right corner, then a
// green sibling drawn after the layout, unclipped.
void clippedScene(Node* root, Layout::ClippingType type) {
    // The layout covers (16, 16) to (48, 48); its red child, at (16, 16) within it, would cover
    // (32, 32) to (62, 62), so it crosses the layout's top-right corner.
    Layout* layout = Layout::create();
    layout->setContentSize(Size(32, 32));
    layout->setPosition(Vec2(16, 16));
    layout->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    layout->setBackGroundColor(rgb(kBlue));
    layout->setClippingType(type);
    layout->setClippingEnabled(true);
    LayerColor* child = LayerColor::create(kRed, 30, 30);
    child->setPosition(Vec2(16, 16));
    layout->addChild(child);
    LayerColor* after = LayerColor::create(kGreen, 8, 8);
    after->setPosition(Vec2(52, 4));
    // The green square is a sibling added after the layout, so it is drawn once the layout's
    // clipping has ended; it covers (52, 4) to (60, 12).
    root->addChild(layout);
    root->addChild(after);
}

TEST_F(LayoutTest, StencilClippingGolden) {
    clippedScene(root, Layout::ClippingType::STENCIL);
    renderScene();
    // Stencil clipping needs a stencil buffer, and the pixel checks rely on at least 8 stencil
    // bits being present.
    EXPECT_GE(Layout::getStencilBits(), 8);
    // (20, 20) lies inside the layout but below the child, so only the background shows there.
    expectPixel(20, 20, kBlue);
    expectPixel(40, 40, kRed);
    expectPixel(50, 40, kBlack);  // the child beyond the layout's right edge
    expectPixel(40, 50, kBlack);  // and beyond its top
    expectPixel(55, 6, kGreen);   // drawn after the layout: unclipped
    golden("layout_stencil_clip");
}

TEST_F(LayoutTest, ScissorClippingGolden) {
    clippedScene(root, Layout::ClippingType::SCISSOR);
    renderScene();
    expectPixel(20, 20, kBlue);
    expectPixel(40, 40, kRed);
    expectPixel(50, 40, kBlack);
    expectPixel(40, 50, kBlack);
    expectPixel(55, 6, kGreen);
    // The scissor test must be off again once the layout is drawn; otherwise later draws, such as
    // the green square, would stay cut.
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    golden("layout_scissor_clip");
}

// An outer layout (4, 4) to (44, 44); inside it an inner layout at (20, 20) reaching to
// (60, 60), with a child filling it and more; after the inner one, a child of the outer layout
// that crosses the outer top edge. Only the overlap of both shows the inner child; the later
// child is still clipped by the outer layout.
void nestedScene(Node* root, Layout::ClippingType type) {
    // In window terms the outer layout spans (4, 4) to (44, 44), the inner one (20, 20) to (60,
    // 60), its red child (28, 28) to (88, 48), and the magenta child (8, 24) to (14, 54).
    Layout* outer = Layout::create();
    outer->setContentSize(Size(40, 40));
    outer->setPosition(Vec2(4, 4));
    outer->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    outer->setBackGroundColor(rgb(kBlue));
    outer->setClippingType(type);
    outer->setClippingEnabled(true);
    Layout* inner = Layout::create();
    inner->setContentSize(Size(40, 40));
    inner->setPosition(Vec2(16, 16));
    inner->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    inner->setBackGroundColor(rgb(kYellow));
    inner->setClippingType(type);
    inner->setClippingEnabled(true);
    LayerColor* innerChild = LayerColor::create(kRed, 60, 20);  // (8, 8) in the inner layout
    innerChild->setPosition(Vec2(8, 8));
    inner->addChild(innerChild);
    outer->addChild(inner);
    LayerColor* later = LayerColor::create(kMagenta, 6, 30);  // (4, 20) in the outer layout
    later->setPosition(Vec2(4, 20));
    // Local z-order 1 draws the magenta child after the inner layout, so once the inner clipping
    // has ended only the outer layout clips it.
    outer->addChild(later, 1);
    root->addChild(outer);
}

TEST_F(LayoutTest, NestedStencilClippingGolden) {
    nestedScene(root, Layout::ClippingType::STENCIL);
    renderScene();
    // (8, 8) lies in the outer layout only; (22, 22) lies in the inner one but below its red
    // child.
    expectPixel(8, 8, kBlue);
    expectPixel(22, 22, kYellow);
    expectPixel(30, 30, kRed);     // inside both
    // (30, 43) is one pixel under the outer top edge at 44, so the red child still shows there.
    expectPixel(30, 43, kRed);
    expectPixel(30, 25, kYellow);  // the inner layout below its child
    expectPixel(46, 30, kBlack);   // the red child past the outer edge, inside the inner
    expectPixel(10, 40, kMagenta);
    expectPixel(10, 46, kBlack);   // the later child past the outer top edge
    golden("layout_nested_stencil_clip");
}

// The same scene clipped with scissor rectangles, which must intersect; at the points both
// versions check, the colours match the stencil version.
TEST_F(LayoutTest, NestedScissorClippingGolden) {
    nestedScene(root, Layout::ClippingType::SCISSOR);
    renderScene();
    expectPixel(8, 8, kBlue);
    expectPixel(22, 22, kYellow);
    expectPixel(30, 30, kRed);
    expectPixel(46, 30, kBlack);
    expectPixel(10, 40, kMagenta);
    expectPixel(10, 46, kBlack);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    golden("layout_nested_scissor_clip");
}

// The inner layout's own window rectangle starts at 20 plus its position and is 30 square; it is
// intersected with the parent's (20, 20) to (60, 60). At (-10, -15) it spans (10, 5) to (40, 35),
// which leaves (20, 20) to (40, 35). At (-40, 5) the x spans do not meet, so the width is 0 with
// the origin held at 20, while y keeps 25 to 55.
TEST_F(LayoutTest, ClippingRectangleIsCutByTheClippingParent) {
    struct Case {
        const char* name;
        Vec2 innerPosition;
        Rect expected;
    };
    // The parent clips (20, 20) to (60, 60); the inner layout is 30 x 30.
    const Case cases[] = {
        {"inside", Vec2(5, 5), Rect(25, 25, 30, 30)},
        {"left of and below", Vec2(-10, -15), Rect(20, 20, 20, 15)},
        {"right of and above", Vec2(25, 30), Rect(45, 50, 15, 10)},
        {"wholly outside", Vec2(-40, 5), Rect(20, 25, 0, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout* parent = clipping(Layout::ClippingType::SCISSOR, kBlue, Size(40, 40), Vec2(20, 20));
        Layout* inner = clipping(Layout::ClippingType::SCISSOR, kRed, Size(30, 30), c.innerPosition);
        parent->addChild(inner);
        root->addChild(parent);
        // Read while the parent is attached, so the parent's clipping is part of the result.
        const Rect& rect = inner->getClippingRect();
        EXPECT_TRUE(rect.equals(c.expected))
            << rect.origin.x << ", " << rect.origin.y << ", " << rect.size.width << " x " << rect.size.height;
        // Detaching the parent leaves root empty for the next case.
        parent->removeFromParent();
    }
}

// Once the layout has left its clipping parent, its rectangle must no longer be cut by that
// parent, both when the parent is still alive and when it has been freed.
TEST_F(LayoutTest, ClippingRectangleForgetsAClippingParentItLeft) {
    for (const bool parentDies : {false, true}) {
        SCOPED_TRACE(parentDies ? "the parent released" : "the parent kept");
        Layout* parent = clipping(Layout::ClippingType::SCISSOR, kBlue, Size(40, 40), Vec2(20, 20));
        Layout* inner = clipping(Layout::ClippingType::SCISSOR, kRed, Size(30, 30), Vec2(-10, -15));
        parent->addChild(inner);
        scene->addChild(parent);
        EXPECT_TRUE(inner->getClippingRect().equals(Rect(20, 20, 20, 15)));

        // Holds the inner layout while it has no parent; the hold is released once the scene holds
        // it again.
        inner->retain();
        inner->removeFromParent();
        parent->removeFromParent();
        if (parentDies) {
            PoolManager::getInstance()->getCurrentPool()->clear();  // the parent's last reference
        }
        // Entering anew, the layout clips to its own rectangle: nothing encloses it now.
        scene->addChild(inner);
        inner->release();
        const Rect& rect = inner->getClippingRect();
        // With no clipping parent the rectangle is just the layout's own: origin (-10, -15), 30
        // square.
        EXPECT_TRUE(rect.equals(Rect(-10, -15, 30, 30)))
            << rect.origin.x << ", " << rect.origin.y << ", " << rect.size.width << " x " << rect.size.height;
        inner->removeFromParent();
    }
}

// Scale 2 makes the 20 x 10 layout 40 x 20, and anchor 0.5 centres it on (30, 30), so it spans
// (10, 20) to (50, 40).
TEST_F(LayoutTest, ClippingRectangleCoversAnAnchoredLayout) {
    Layout* layout = clipping(Layout::ClippingType::SCISSOR, kBlue, Size(20, 10), Vec2(30, 30));
    layout->setAnchorPoint(Vec2(0.5f, 0.5f));
    layout->setScale(2);
    root->addChild(layout);
    EXPECT_TRUE(layout->getClippingRect().equals(Rect(10, 20, 40, 20)));
}

// A layout that a child's callback takes out of the running scene, letting go of it, lives until
// the addition or removal it was making is done; the child ends with no parent, stopped.
TEST_F(LayoutTest, ALayoutAChildsCallbackLetsGoOfFinishesItsChange) {
    struct Case {
        const char* name;
        void (*act)(Layout* layout, Node* child);
    };
    const Case cases[] = {
        {"addChild", [](Layout* layout, Node* child) { layout->addChild(child); }},
        {"removeChild", [](Layout* layout, Node* child) { layout->removeChild(child); }},
        {"removeAllChildren", [](Layout* layout, Node*) { layout->removeAllChildren(); }},
        {"removeAllChildrenWithCleanup", [](Layout* layout, Node*) { layout->removeAllChildrenWithCleanup(false); }},
    };
    // Every case runs at every scene stage that bringTo can put root into.
    for (const SceneStage stage : kSceneStages) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + nameOf(stage));
            bringTo(root, stage);
            Layout* layout = box(kBlue, Size(10, 20));
            Node* child = Layout::create();
            root->addChild(layout);
            // The test's own reference keeps the child available for inspection after the layout
            // has gone.
            child->retain();
            const bool adding = std::string(c.name) == "addChild";
            if (!adding) layout->addChild(child);
            PoolManager::getInstance()->getCurrentPool()->clear();  // the scene alone holds the layout
            // Removing the layout drops the scene's reference, its last one, while the layout's
            // own addition or removal call is still running.
            const auto leave = [layout] { layout->removeFromParent(); };
            if (adding) {
                // The addition is observed through the child's enter callback and the removals
                // through its exit callback.
                child->setOnEnterCallback(leave);
            } else {
                child->setOnExitCallback(leave);
            }
            c.act(layout, child);
            // The callback took the layout out; the child ends detached and not running.
            EXPECT_EQ(root->getChildrenCount(), 0);
            EXPECT_EQ(child->getParent(), nullptr);
            EXPECT_FALSE(child->isRunning());
            // Drops the test's reference to the child and exits root before the next case.
            child->release();
            root->onExit();
        }
    }
}

// The caller of a layout's addChild hands the child's only reference to the child's callbacks (or
// its own child's), which let go of it and take it out: the addition ends on a child that lives
// until it is done, and the layout, still in the scene, holds what it held before.
TEST_F(LayoutTest, AChildWhoseCallbacksLetGoOfItsOnlyReferenceFinishesBeingAdded) {
    // Each case from the shared table of callbacks that let go of the added node is tried at every
    // scene stage.
    for (const SceneStage stage : kSceneStages) {
        for (const LettingGoCase& c : kCallbacksThatLetGoOfTheAddedNode) {
            SCOPED_TRACE(std::string(c.name) + ", " + nameOf(stage));
            bringTo(root, stage);
            Layout* layout = box(kBlue, Size(10, 20));
            Node* staying = Layout::create();
            // A child present beforehand lets the count check show that the layout ends with
            // exactly what it held before the addition.
            layout->addChild(staying);
            root->addChild(layout);
            Layout* added = Layout::create();
            Layout* grandchild = Layout::create();
            added->addChild(grandchild);
            added->retain();       // the caller's reference, handed to the callbacks
            grandchild->retain();  // kept to look at once its parent is gone
            // Installs the case's callbacks, which let go of the reference taken above.
            c.arrange(added, grandchild);
            // After the pool is cleared, only the handed-over reference keeps the added layout
            // alive.
            PoolManager::getInstance()->getCurrentPool()->clear();

            layout->addChild(added);
            EXPECT_EQ(layout->getParent(), root);
            EXPECT_TRUE(layout->isRunning());
            EXPECT_EQ(layout->getChildrenCount(), 1);
            EXPECT_EQ(grandchild->getParent(), nullptr);
            EXPECT_FALSE(grandchild->isRunning());
            grandchild->release();
            root->onExit();
            // Clears root so the next iteration starts with no children.
            root->removeAllChildren();
        }
    }
}

// A stencil exists only while clipping is enabled and the type is STENCIL. STENCIL is the default,
// since enabling alone creates one, and switching to SCISSOR drops the stencil without turning
// clipping off.
TEST_F(LayoutTest, StencilIsMadeOnlyWhileStencilClippingIsOn) {
    Layout* layout = box(kBlue, Size(10, 20));
    EXPECT_EQ(layout->getClippingStencil(), nullptr);
    layout->setClippingEnabled(true);
    ASSERT_NE(layout->getClippingStencil(), nullptr);
    layout->setClippingType(Layout::ClippingType::SCISSOR);
    EXPECT_EQ(layout->getClippingStencil(), nullptr);
    EXPECT_TRUE(layout->isClippingEnabled());
    layout->setClippingType(Layout::ClippingType::STENCIL);
    EXPECT_NE(layout->getClippingStencil(), nullptr);
    layout->setClippingEnabled(false);
    EXPECT_EQ(layout->getClippingStencil(), nullptr);
}

// A GRADIENT background gets a gradient layer at z -2, sized to the layout; switching to SOLID
// swaps it for a colour layer at the same z, carrying the colour that was set while the gradient
// was showing.
TEST_F(LayoutTest, BackgroundColourTypesSwapTheirLayers) {
    Layout* layout = Layout::create();
    layout->setContentSize(Size(30, 20));
    layout->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
    ASSERT_NE(layout->getGradientLayer(), nullptr);
    EXPECT_EQ(layout->getGradientLayer()->getLocalZOrder(), -2);
    EXPECT_TRUE(layout->getGradientLayer()->getContentSize().equals(Size(30, 20)));

    layout->setBackGroundColor(Color3B(1, 2, 3));
    layout->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    EXPECT_EQ(layout->getGradientLayer(), nullptr);
    ASSERT_NE(layout->getColorLayer(), nullptr);
    EXPECT_EQ(layout->getColorLayer()->getLocalZOrder(), -2);
    EXPECT_EQ(layout->getColorLayer()->getColor(), Color3B(1, 2, 3));
    // The colour layer is the protected child tagged -1, and NONE removes it from that tag as
    // well.
    EXPECT_EQ(layout->getProtectedChildByTag(-1), layout->getColorLayer());

    // Resizing the layout resizes the colour layer with it.
    layout->setContentSize(Size(50, 60));
    EXPECT_TRUE(layout->getColorLayer()->getContentSize().equals(Size(50, 60)));
    layout->setBackGroundColorType(Layout::BackGroundColorType::NONE);
    EXPECT_EQ(layout->getColorLayer(), nullptr);
    EXPECT_EQ(layout->getProtectedChildByTag(-1), nullptr);
}

// A 16 x 16 image is written to disk so that the background can load it by file name.
TEST_F(LayoutTest, BackgroundImageTurnsScale9WithTheSameFileAndInsets) {
    testing::ScratchDirectory scratch;
    const std::string file = scratch / "background.png";
    auto* image = new Image();
    // 16 * 16 * 4 bytes gives one byte for each of the four channels of 16 x 16 pixels, 8 bits per
    // channel.
    ASSERT_TRUE(image->initWithRawData(testing::quadrantPixels().data(), 16 * 16 * 4, 16, 16, 8));
    ASSERT_TRUE(image->saveToFile(file, false));
    image->release();

    Layout* layout = Layout::create();
    layout->setContentSize(Size(40, 30));
    layout->setBackGroundImage(file);
    auto* sprite = dynamic_cast<Sprite*>(layout->getBackGroundImage());
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(layout->getBackGroundImageTextureSize().equals(Size(16, 16)));
    // A plain sprite background keeps its texture size and is centred at (40 / 2, 30 / 2).
    EXPECT_TRUE(sprite->getPosition().equals(Vec2(20, 15)));
    // z -1 puts the image above a colour or gradient layer at z -2.
    EXPECT_EQ(sprite->getLocalZOrder(), -1);

    // Insets set before scale-nine is enabled carry over into the Scale9Sprite that replaces the
    // sprite.
    layout->setBackGroundImageCapInsets(Rect(4, 4, 8, 8));
    layout->setBackGroundImageScale9Enabled(true);
    auto* scale9 = dynamic_cast<extension::Scale9Sprite*>(layout->getBackGroundImage());
    ASSERT_NE(scale9, nullptr);
    EXPECT_EQ(layout->getProtectedChildByTag(-1), scale9);
    EXPECT_TRUE(scale9->getCapInsets().equals(Rect(4, 4, 8, 8)));
    // The original size is the texture's, while the content size follows the layout; a later
    // resize updates the preferred size and recentres the image at (50 / 2, 50 / 2).
    EXPECT_TRUE(scale9->getOriginalSize().equals(Size(16, 16)));
    EXPECT_TRUE(scale9->getContentSize().equals(Size(40, 30)));
    layout->setContentSize(Size(50, 50));
    EXPECT_TRUE(scale9->getPreferredSize().equals(Size(50, 50)));
    EXPECT_TRUE(scale9->getPosition().equals(Vec2(25, 25)));
}

TEST_F(LayoutTest, MissingBackgroundImageLeavesAnEmptyImage) {
    Layout* layout = Layout::create();
    layout->setContentSize(Size(40, 30));
    // An empty name leaves no image; a name that loads nothing still makes an image, with a zero
    // texture size.
    layout->setBackGroundImage("");
    EXPECT_EQ(layout->getBackGroundImage(), nullptr);
    layout->setBackGroundImage("/no/such/file.png");
    ASSERT_NE(layout->getBackGroundImage(), nullptr);
    EXPECT_TRUE(layout->getBackGroundImageTextureSize().equals(Size::ZERO));
    // A sprite-frame name that is not in the cache, followed by a render: the check is that
    // drawing the layout with these backgrounds completes.
    layout->setBackGroundImage("no such frame", Widget::TextureResType::PLIST);
    root->addChild(layout);
    renderScene();
}

// A solid, a gradient and a nine-slice image background, side by side.
TEST_F(LayoutTest, BackgroundsGolden) {
    // Cyan spans x 2 to 22, the gradient 24 to 42 and the image 44 to 62, all from y 2 to 62.
    root->addChild(box(kCyan, Size(20, 60), Vec2(2, 2)));
    Layout* gradient = Layout::create();
    gradient->setContentSize(Size(18, 60));
    gradient->setPosition(Vec2(24, 2));
    gradient->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
    gradient->setBackGroundColor(rgb(kRed), rgb(kBlue));  // red at the top, blue at the bottom
    root->addChild(gradient);
    Layout* image = Layout::create();
    image->setContentSize(Size(18, 60));
    image->setPosition(Vec2(44, 2));
    // Enabling scale-nine before any file is set leaves a Scale9Sprite as the background image,
    // which the casts below rely on.
    image->setBackGroundImageScale9Enabled(true);
    SpriteFrame* frame = SpriteFrame::createWithTexture(testing::quadrantTexture(), Rect(0, 0, 16, 16), false,
                                                        Vec2::ZERO, Size(16, 16));
    // Nearest filtering keeps each quadrant's colour flat up to its edge when the 16 x 16 texture
    // is stretched to 18 x 60.
    testing::quadrantTexture()->setAliasTexParameters();
    static_cast<extension::Scale9Sprite*>(image->getBackGroundImage())->setSpriteFrame(frame);
    static_cast<extension::Scale9Sprite*>(image->getBackGroundImage())->setPreferredSize(Size(18, 60));
    root->addChild(image);
    renderScene();

    expectPixel(10, 30, kCyan);
    // The gradient blends across its height, so its ends are checked against bounds instead of
    // exact colours.
    const Color4B top = gl->pixel(32, 60);
    const Color4B bottom = gl->pixel(32, 3);
    EXPECT_GT(top.r, 240);
    EXPECT_LT(top.b, 15);
    EXPECT_GT(bottom.b, 240);
    EXPECT_LT(bottom.r, 15);
    expectPixel(45, 60, kRed);     // the image's corners keep their colours
    expectPixel(60, 60, kGreen);
    expectPixel(45, 3, kBlue);
    expectPixel(60, 3, kYellow);
    golden("layout_backgrounds");
}

// A column and a row with gravities and margins, and a relative layout beside them.
TEST_F(LayoutTest, LinearAndRelativeLayoutsGolden) {
    // The column spans (2, 2) to (22, 62), and each 10 x 12 child stacks below the last by its top
    // margin: green's top is 48 - 4 = 44 and blue's is 32 - 4 = 28. Green is centred at 2 + (20 -
    // 10) / 2 = 7, so it covers x 7 to 17; blue, at the right, covers 12 to 22.
    Layout* column = box(kWhite, Size(20, 60), Vec2(2, 2));
    // Opacity 64 out of 255 draws the white background faintly.
    column->setBackGroundColorOpacity(64);
    column->setLayoutType(Layout::Type::VERTICAL);
    struct Item {
        Color4B colour;
        LinearLayoutParameter::LinearGravity gravity;
        Margin margin;
    };
    const Item columnItems[] = {
        {kRed, LinearLayoutParameter::LinearGravity::LEFT, Margin(0, 2, 0, 0)},
        {kGreen, LinearLayoutParameter::LinearGravity::CENTER_HORIZONTAL, Margin(0, 4, 0, 0)},
        {kBlue, LinearLayoutParameter::LinearGravity::RIGHT, Margin(0, 4, 0, 0)},
    };
    for (const Item& item : columnItems) {
        Layout* child = box(item.colour, Size(10, 12));
        auto* parameter = LinearLayoutParameter::create();
        parameter->setGravity(item.gravity);
        parameter->setMargin(item.margin);
        child->setLayoutParameter(parameter);
        column->addChild(child);
    }
    root->addChild(column);

    // The relative layout spans (24, 24) to (62, 62). Green starts 2 to the right of the centre
    // square, at 49; blue's top is 2 below it, at 37; and yellow's top-left is at (25, 61).
    Layout* relative = box(kWhite, Size(38, 38), Vec2(24, 24));
    relative->setBackGroundColorOpacity(64);
    relative->setLayoutType(Layout::Type::RELATIVE);
    struct Placed {
        Color4B colour;
        RelativeLayoutParameter::RelativeAlign align;
        const char* name;
        const char* relativeTo;
        Margin margin;
    };
    using Align = RelativeLayoutParameter::RelativeAlign;
    // The centre square comes first, and both green and blue name it as their reference.
    const Placed placed[] = {
        {kRed, Align::CENTER_IN_PARENT, "centre", "", Margin()},
        {kGreen, Align::LOCATION_RIGHT_OF_CENTER, "", "centre", Margin(2, 0, 0, 0)},
        {kBlue, Align::LOCATION_BELOW_LEFTALIGN, "", "centre", Margin(0, 2, 0, 0)},
        {kYellow, Align::PARENT_TOP_LEFT, "", "", Margin(1, 1, 0, 0)},
    };
    for (const Placed& p : placed) {
        Layout* child = box(p.colour, Size(8, 8));
        auto* parameter = RelativeLayoutParameter::create();
        parameter->setAlign(p.align);
        parameter->setRelativeName(p.name);
        parameter->setRelativeToWidgetName(p.relativeTo);
        parameter->setMargin(p.margin);
        child->setLayoutParameter(parameter);
        relative->addChild(child);
    }
    root->addChild(relative);
    renderScene();

    // Column: red at the left from y 50 to 62 - 2, green centred 4 below, blue at the right.
    expectPixel(4, 55, kRed);
    expectPixel(12, 40, kGreen);
    expectPixel(19, 25, kBlue);
    // Relative: the centre square covers (39, 39) to (47, 47) in the window.
    expectPixel(43, 43, kRed);
    expectPixel(52, 43, kGreen);   // 2 to the right of it
    expectPixel(43, 32, kBlue);    // 2 below it
    expectPixel(29, 56, kYellow);  // 1 from the top-left corner
    golden("layout_linear_relative");
}

// Clone copies the layout type, the clipping settings, loop focus, the background colour and
// opacity, and the children; the cloned child carries a linear parameter, matching the VERTICAL
// type.
TEST_F(LayoutTest, CloneKeepsTheLayoutsOwnSettings) {
    Layout* model = box(kRed, Size(30, 30));
    model->setLayoutType(Layout::Type::VERTICAL);
    model->setClippingType(Layout::ClippingType::SCISSOR);
    model->setClippingEnabled(true);
    model->setLoopFocus(true);
    model->setBackGroundColorOpacity(100);
    model->addChild(Widget::create());
    auto* copy = dynamic_cast<Layout*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getLayoutType(), Layout::Type::VERTICAL);
    EXPECT_TRUE(copy->isClippingEnabled());
    EXPECT_EQ(copy->getClippingType(), Layout::ClippingType::SCISSOR);
    EXPECT_TRUE(copy->isLoopFocus());
    ASSERT_NE(copy->getColorLayer(), nullptr);
    EXPECT_EQ(copy->getColorLayer()->getColor(), rgb(kRed));
    EXPECT_EQ(copy->getColorLayer()->getOpacity(), 100);
    ASSERT_EQ(copy->getChildrenCount(), 1);
    EXPECT_NE(dynamic_cast<LinearLayoutParameter*>(
                  static_cast<Widget*>(copy->getChildren().at(0))->getLayoutParameter()),
              nullptr);
}

// Layout is registered under its name, and the factory function builds a Layout whose description
// is that name.
TEST_F(LayoutTest, RegisteredWithTheObjectFactory) {
    const ObjectFactory::TInfo* info = ObjectFactory::getInstance()->findType("Layout");
    ASSERT_NE(info, nullptr);
    Ref* made = info->_fun();
    EXPECT_NE(dynamic_cast<Layout*>(made), nullptr);
    EXPECT_EQ(static_cast<Layout*>(made)->getDescription(), "Layout");
}

}  // namespace
}  // namespace tovik
