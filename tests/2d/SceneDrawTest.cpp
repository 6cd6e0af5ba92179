// Colour layers, gradients and the fade transition drawn by the director on a real GL context
// (Mesa's llvmpipe) and read back as pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "2d/DrawTestContext.h"
#include "renderer/GLTestContext.h"
#include "tovik/2d/Layer.h"
#include "tovik/2d/LayerColor.h"
#include "tovik/2d/LayerGradient.h"
#include "tovik/2d/RenderTexture.h"
#include "tovik/2d/Sprite.h"
#include "tovik/2d/Scene.h"
#include "tovik/2d/TransitionFade.h"
#include "tovik/base/EventDispatcher.h"
#include "tovik/base/EventListenerTouchOneByOne.h"
#include "tovik/base/EventTouch.h"
#include "tovik/base/PoolManager.h"
#include "tovik/base/Touch.h"

namespace tovik {
namespace {

using testing::GLTestContext;

constexpr int kWindow = 64;

class SceneDrawTest : public ::testing::Test {
protected:
    GLTestContext& context() const { return *gl; }

    void SetUp() override {
        std::string error;
        gl = testing::drawContext(&error);
        ASSERT_NE(gl, nullptr) << "no OpenGL ES 2.0 context: " << error;
        director = static_cast<DisplayLinkDirector*>(Director::getInstance());
        context().beginFrame();
        director->startAnimation();
        tick();  // skipped: no time has passed since the start
    }
    void TearDown() override {
        // The next test of the process, of whatever kind, finds no scene running and the
        // animation stopped: the director ends (the shared context attaches a new one when asked).
        if (director != nullptr) {
            director->end();
            director->mainLoop();
        }
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // One display refresh, one tick of the main loop, and the frame read back.
    void tick() {
        context().clock().waitForNextRefresh();
        director->mainLoop();
        int width = 0, height = 0;
        ASSERT_TRUE(context().view()->readPixels(pixels, width, height));
        ASSERT_EQ(width, kWindow);
    }
    // Shows the scene from the next drawn frame on.
    void show(Scene* scene) {
        if (director->getRunningScene() == nullptr) {
            director->runWithScene(scene);
            tick();  // skipped: running a scene restarts the animation
        } else {
            director->replaceScene(scene);
        }
        tick();
        ASSERT_EQ(director->getRunningScene(), scene);
    }
    // The RGBA of the pixel at (x, y), y up, of the last frame.
    Color4B pixel(int x, int y) const {
        const size_t offset = (static_cast<size_t>(kWindow - 1 - y) * kWindow + static_cast<size_t>(x)) * 4;
        return Color4B(pixels[offset], pixels[offset + 1], pixels[offset + 2], pixels[offset + 3]);
    }

    GLTestContext* gl = nullptr;
    DisplayLinkDirector* director = nullptr;
    std::vector<uint8_t> pixels;
};

// Within `tolerance` per channel, red, green and blue.
::testing::AssertionResult near(const Color4B& actual, const Color4B& expected, int tolerance) {
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b)
                                         << ") is not within " << tolerance << " of (" << int(expected.r) << ", "
                                         << int(expected.g) << ", " << int(expected.b) << ")";
}

void expectColor(const Color4F& actual, float r, float g, float b, float a) {
    EXPECT_NEAR(actual.r, r, 1e-5);
    EXPECT_NEAR(actual.g, g, 1e-5);
    EXPECT_NEAR(actual.b, b, 1e-5);
    EXPECT_NEAR(actual.a, a, 1e-5);
}

// The RGBA of a texture's pixel (x, y), y up.
Color4B texturePixel(const Texture2D* texture, int x, int y) {
    const std::vector<unsigned char> pixels =
        GLTestContext::readTexture(texture->getName(), texture->getPixelsWide(), texture->getPixelsHigh());
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(texture->getPixelsWide()) + static_cast<size_t>(x)) * 4;
    if (at + 4 > pixels.size()) {
        ADD_FAILURE() << "texture is not colour-renderable";
        return Color4B(0, 0, 0, 0);
    }
    return Color4B(pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]);
}

// Draws a red layer over the left half of a blue-cleared render texture once, from its update,
// as a capture does, then lets the render texture go in the same update: by replacing the
// scene or by removing the render texture. Either way the render texture, and the layer drawn
// into it, are gone before the renderer draws what they recorded, unless the frame keeps them.
class CaptureInUpdate : public Node {
public:
    enum class Then { ReplaceTheScene, RemoveTheRenderTexture };

    static CaptureInUpdate* create(Then then) {
        auto* node = new CaptureInUpdate(then);
        if (!node->init()) {
            delete node;
            return nullptr;
        }
        node->autorelease();
        return node;
    }
    bool init() override {
        if (!Node::init()) return false;
        _target = RenderTexture::create(kWindow, kWindow);
        _left = LayerColor::create(Color4B(255, 0, 0, 255), kWindow / 2, kWindow);
        if (_target == nullptr || _left == nullptr) return false;
        _left->retain();
        addChild(_target);
        scheduleUpdate();
        return true;
    }
    ~CaptureInUpdate() override {
        if (_left != nullptr) _left->release();
    }

    Texture2D* texture() const { return _target->getSprite()->getTexture(); }

    void update(float) override {
        if (_captured) return;
        _captured = true;
        _target->beginWithClear(0, 0, 1, 1);
        _left->visit(Director::getInstance()->getRenderer(), Mat4::IDENTITY, 0);
        _target->end();
        // Drawn once: the layer's last reference goes.
        _left->release();
        _left = nullptr;
        if (_then == Then::ReplaceTheScene) {
            Director::getInstance()->replaceScene(Scene::create());
        } else {
            _target->removeFromParent();
        }
    }

private:
    explicit CaptureInUpdate(Then then) : _then(then) {}

    Then _then;
    RenderTexture* _target = nullptr;
    LayerColor* _left = nullptr;
    bool _captured = false;
};

TEST_F(SceneDrawTest, WhatAnUpdateRecordedIsDrawnThoughItsNodesGoInThatFrame) {
    using Then = CaptureInUpdate::Then;
    for (const Then then : {Then::ReplaceTheScene, Then::RemoveTheRenderTexture}) {
        SCOPED_TRACE(then == Then::ReplaceTheScene ? "scene replaced" : "render texture removed");
        Scene* scene = Scene::create();
        CaptureInUpdate* capture = CaptureInUpdate::create(then);
        ASSERT_NE(capture, nullptr);
        scene->addChild(capture);
        Texture2D* texture = capture->texture();
        texture->retain();  // read after the render texture is gone
        show(scene);
        tick();  // the capture's frame
        EXPECT_EQ(director->getRunningScene() == scene, then == Then::RemoveTheRenderTexture);
        EXPECT_EQ(texture->getReferenceCount(), 1u) << "the render texture goes once the frame is drawn";
        EXPECT_TRUE(near(texturePixel(texture, 8, 32), Color4B(255, 0, 0, 255), 0));
        EXPECT_TRUE(near(texturePixel(texture, 56, 32), Color4B(0, 0, 255, 255), 0));
        texture->release();
    }
}

TEST_F(SceneDrawTest, ColourLayerTakesItsColourOpacityAndSize) {
    LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 128), 100, 50);
    EXPECT_TRUE(layer->getContentSize().equals(Size(100, 50)));
    const Vec2* corners = layer->getSquareVertices();
    const Vec2 expectedCorners[4] = {Vec2(0, 0), Vec2(100, 0), Vec2(0, 50), Vec2(100, 50)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(corners[i], expectedCorners[i]) << "corner " << i;
        expectColor(layer->getSquareColors()[i], 1, 0, 0, 128 / 255.0f);
    }
    EXPECT_EQ(layer->getColor(), Color3B(255, 0, 0));
    EXPECT_EQ(layer->getOpacity(), 128);
    EXPECT_EQ(layer->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);

    // Direct changes and cascaded ones rewrite the corner colours.
    layer->setOpacity(255);
    layer->setColor(Color3B(0, 0, 255));
    expectColor(layer->getSquareColors()[3], 0, 0, 1, 1);
    Node* parent = Layer::create();
    parent->setCascadeOpacityEnabled(true);
    parent->setCascadeColorEnabled(true);
    parent->addChild(layer);
    parent->setOpacity(51);
    parent->setColor(Color3B(255, 255, 0));
    expectColor(layer->getSquareColors()[0], 0, 0, 0, 0.2f);

    LayerColor* whole = LayerColor::create();
    EXPECT_TRUE(whole->getContentSize().equals(Size(kWindow, kWindow)));
    expectColor(whole->getSquareColors()[0], 0, 0, 0, 0);
}

TEST_F(SceneDrawTest, ColourLayersFillTheirRectanglesWithStraightAlpha) {
    Scene* scene = Scene::create();
    LayerColor* red = LayerColor::create(Color4B(255, 0, 0, 255), 32, 16);
    red->setPosition(8, 8);
    scene->addChild(red);
    LayerColor* blue = LayerColor::create(Color4B(0, 0, 255, 128), kWindow, 16);
    blue->setPosition(0, 40);
    scene->addChild(blue);
    show(scene);

    EXPECT_TRUE(near(pixel(8, 8), Color4B(255, 0, 0, 255), 0));
    EXPECT_TRUE(near(pixel(39, 23), Color4B(255, 0, 0, 255), 0)) << "the top-right pixel of 32 x 16";
    EXPECT_TRUE(near(pixel(40, 10), Color4B(0, 0, 0, 255), 0));
    EXPECT_TRUE(near(pixel(10, 24), Color4B(0, 0, 0, 255), 0));
    EXPECT_TRUE(near(pixel(5, 45), Color4B(0, 0, 128, 255), 1)) << "half the blue over black";

    // Opacity changed between frames shows in the next one.
    blue->setOpacity(255);
    tick();
    EXPECT_TRUE(near(pixel(5, 45), Color4B(0, 0, 255, 255), 0));
    EXPECT_GE(director->getRenderer()->getDrawnBatches(), 2);
}

TEST_F(SceneDrawTest, GradientShadesFromStartToEndAlongItsVector) {
    const Color4B red(255, 0, 0, 255);
    const Color4B blue(0, 0, 255, 255);
    LayerGradient* flat = LayerGradient::create(Color4B(255, 0, 0, 100), blue, Vec2(0, 0));
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("no direction: the plain start colour");
        expectColor(flat->getSquareColors()[i], 1, 0, 0, 1);
    }

    LayerGradient* diagonal = LayerGradient::create(red, blue, Vec2(1, 1));
    const Color4F* corners = diagonal->getSquareColors();
    expectColor(corners[0], 1, 0, 0, 1);  // bottom left: the start colour
    expectColor(corners[3], 0, 0, 1, 1);  // top right: the end colour
    expectColor(corners[1], 0.5f, 0, 0.5f, 1);
    expectColor(corners[2], 0.5f, 0, 0.5f, 1);

    // The node's opacity scales both ends.
    diagonal->setOpacity(51);
    expectColor(diagonal->getSquareColors()[0], 1, 0, 0, 0.2f);
    diagonal->setEndColor(Color3B(0, 255, 0));
    expectColor(diagonal->getSquareColors()[3], 0, 1, 0, 0.2f);

    // Downward by default: the start colour along the top edge, the end colour along the bottom.
    Scene* scene = Scene::create();
    scene->addChild(LayerGradient::create(red, blue));
    show(scene);
    EXPECT_TRUE(near(pixel(32, 63), red, 3));
    EXPECT_TRUE(near(pixel(0, 0), blue, 3));
    EXPECT_TRUE(near(pixel(32, 32), Color4B(126, 0, 129, 255), 3));
}

// A 0.5 s fade through black from a green scene to a red one, frame by frame at 60 frames per
// second. The fade's actions start in the frame that switches to the transition and take their
// first step, at progress 0, in the next one, so frame n shows the fade at (n - 1) / 60 s.
TEST_F(SceneDrawTest, FadeGoesThroughBlackAndKeepsTouchesAwayUntilItEnds) {
    Scene* a = Scene::create();
    a->addChild(LayerColor::create(Color4B(0, 255, 0, 255)));
    show(a);
    Scene* b = Scene::create();
    b->addChild(LayerColor::create(Color4B(255, 0, 0, 255)));
    int touchesHeard = 0;
    auto* counter = EventListenerTouchOneByOne::create();
    counter->onTouchBegan = [&touchesHeard](Touch*, Event*) { return ++touchesHeard, false; };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(counter, -1);
    Touch touch;
    touch.setTouchInfo(0, 32, 32);
    auto tap = [&] {
        for (auto code : {EventTouch::EventCode::BEGAN, EventTouch::EventCode::CANCELLED}) {
            EventTouch event;
            event.setEventCode(code);
            event.setTouches({&touch});
            director->getEventDispatcher()->dispatchEvent(&event);
        }
    };
    tap();
    ASSERT_EQ(touchesHeard, 1) << "heard while a scene runs";

    TransitionFade* fade = TransitionFade::create(0.5f, b);
    ASSERT_NE(fade, nullptr);
    fade->retain();  // looked at after the director lets it go
    director->replaceScene(fade);
    struct Expected {
        int frame;
        int opacity;  // the fade layer's
        Color4B screen;
    };
    const Expected table[] = {
        {0, 0, Color4B(0, 255, 0, 255)},    // switched: A under a clear layer, B entered but hidden
        {7, 102, Color4B(0, 153, 0, 255)},  // 0.1 s: 40 % of the way to black
        {16, 255, Color4B(0, 0, 0, 255)},   // 0.25 s: black
        {17, 238, Color4B(17, 0, 0, 255)},  // B now shows under the fading colour
        {22, 153, Color4B(102, 0, 0, 255)}, // 0.35 s
        {31, 0, Color4B(255, 0, 0, 255)},   // 0.5 s: clear; the hand-over waits for the next update
    };
    size_t next = 0;
    for (int frame = 0; frame <= 31; ++frame) {
        tick();
        ASSERT_EQ(director->getRunningScene(), fade) << "frame " << frame;
        tap();
        EXPECT_EQ(touchesHeard, 1) << "dispatching is off, frame " << frame;
        if (next < std::size(table) && table[next].frame == frame) {
            Node* layer = fade->getChildByTag(TransitionFade::kSceneFade);
            ASSERT_NE(layer, nullptr);
            EXPECT_NEAR(layer->getOpacity(), table[next].opacity, 1) << "frame " << frame;
            EXPECT_TRUE(near(pixel(32, 32), table[next].screen, 2)) << "frame " << frame;
            EXPECT_EQ(b->isVisible(), frame >= 17) << "frame " << frame;
            EXPECT_EQ(a->isVisible(), frame < 17) << "frame " << frame;
            ++next;
        }
    }
    EXPECT_EQ(next, std::size(table));
    EXPECT_TRUE(b->isRunning()) << "entered when the fade started";

    tick();
    EXPECT_EQ(director->getRunningScene(), b) << "the hand-over shows in the frame that made it";
    EXPECT_EQ(fade->getChildByTag(TransitionFade::kSceneFade), nullptr);
    EXPECT_EQ(fade->getReferenceCount(), 1u);
    fade->release();
    EXPECT_TRUE(near(pixel(32, 32), Color4B(255, 0, 0, 255), 0));
    tap();
    EXPECT_EQ(touchesHeard, 2) << "dispatching is back";
    director->getEventDispatcher()->removeEventListener(counter);
}

}  // namespace
}  // namespace tovik
