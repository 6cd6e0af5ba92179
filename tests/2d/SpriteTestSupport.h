#pragma once
// Shared pieces of the sprite tests: the GL context (set up by the first test that asks for it,
// so the action and node tests of this executable run without one), a 16 x 16 texture of four
// coloured quadrants, a scene root, and golden-image comparison.
//
// The quadrant texture, in image coordinates (origin top-left): red top-left, green top-right,
// blue bottom-left, yellow bottom-right; opaque, straight alpha.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "renderer/GLTestContext.h"
#include "tovik/2d/Node.h"
#include "tovik/director/Director.h"
#include "tovik/base/PoolManager.h"
#include "tovik/platform/Image.h"
#include "tovik/renderer/Texture2D.h"
#include "tovik/renderer/TextureCache.h"

namespace tovik {
namespace testing {

constexpr int kSceneSize = 64;

// The 2d tests' one shared context (DrawTestContext.h), current and attached; null when none
// can be had.
GLTestContext* spriteGL();

constexpr Color4B kRed(255, 0, 0, 255);
constexpr Color4B kGreen(0, 255, 0, 255);
constexpr Color4B kBlue(0, 0, 255, 255);
constexpr Color4B kYellow(255, 255, 0, 255);
constexpr Color4B kBlack(0, 0, 0, 255);
constexpr Color4B kWhite(255, 255, 255, 255);

// A texture from RGBA pixels, kept by the texture cache under `key`.
inline Texture2D* textureFromPixels(const std::string& key, const std::vector<unsigned char>& rgba, int width,
                                    int height, bool premultiplied = false) {
    auto* image = new Image();
    Texture2D* texture = nullptr;
    if (image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), width, height, 8, premultiplied)) {
        texture = Director::getInstance()->getTextureCache()->addImage(image, key);
    }
    image->release();
    return texture;
}

inline std::vector<unsigned char> quadrantPixels(int size = 16) {
    std::vector<unsigned char> pixels(static_cast<size_t>(size * size * 4));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const bool right = x >= size / 2;
            const bool bottom = y >= size / 2;
            const Color4B c = !bottom ? (right ? kGreen : kRed) : (right ? kYellow : kBlue);
            unsigned char* p = &pixels[static_cast<size_t>((y * size + x) * 4)];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
    return pixels;
}

inline Texture2D* quadrantTexture() { return textureFromPixels("quadrants", quadrantPixels(), 16, 16); }

// A plain node to hold a scene.
class SceneRoot : public Node {
public:
    static SceneRoot* create() {
        auto* node = new SceneRoot();
        node->init();
        node->autorelease();
        return node;
    }
};

// Sprite tests: skipped (with the reason) when no GL context can be had; what a test makes is
// autoreleased and goes at the pool clear in TearDown.
class SpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        gl = spriteGL();
        ASSERT_NE(gl, nullptr) << "no OpenGL ES 2.0 context";
        root = SceneRoot::create();
        root->retain();
    }
    void TearDown() override {
        if (root != nullptr) {
            root->release();
        }
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Visits the root, draws and reads the frame back.
    void renderScene() {
        gl->beginFrame();
        root->visit(gl->renderer(), Mat4::IDENTITY, 0);
        gl->renderFrame();
    }

    GLTestContext* gl = nullptr;
    SceneRoot* root = nullptr;
};

// Compares the last frame with the RGB image tests/data/golden/<name>.png: each of red, green
// and blue may differ by
// `tolerance`, and by `blendedTolerance` inside `blended` (pixels where translucent sprites mix,
// whose rounding differs between GL implementations). On a mismatch the actual frame and a
// difference image (differing pixels white, others black) are written to
// <build>/golden/<name>.actual.png and <name>.diff.png. With TOVIK_UPDATE_GOLDEN set in the
// environment, a missing reference is written instead, to be looked at before committing.
::testing::AssertionResult matchesGolden(const GLTestContext& gl, const std::string& name, int tolerance,
                                         const Rect& blended, int blendedTolerance);

}  // namespace testing
}  // namespace tovik
