#pragma once
// A fixture for the game's tests that draw: a real OpenGL ES 2.0 context of 64 x 64 pixels
// (one point per pixel) set up for the suite and torn down after it, a scene the director runs,
// frames drawn by the director itself on the virtual clock, and pixel helpers.
//
// Each suite (the template argument) keeps its own context for the life of the process: the
// context's EGL host must outlive everything drawn with it (see GLTestContext::tearDown).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "renderer/GLTestContext.h"
#include "tovik/2d/Scene.h"
#include "tovik/director/Director.h"
#include "tovik/base/PoolManager.h"
#include "tovik/platform/Image.h"
#include "tovik/renderer/TextureCache.h"

namespace game_testing {

constexpr int kFrameSize = 64;

template <typename Suite>
class GameDrawTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        s_ready = context().setUp(kFrameSize, kFrameSize, &error);
        if (!s_ready) {
            std::fprintf(stderr, "no OpenGL ES 2.0 context: %s\n", error.c_str());
        }
    }
    static void TearDownTestSuite() {
        Suite::releaseDrawingState();
        if (s_ready) {
            context().tearDown();
        }
        s_ready = false;
    }
    // Nothing by default; suites that keep GL objects beyond a test drop them here.
    static void releaseDrawingState() {}

    void SetUp() override {
        ASSERT_TRUE(s_ready) << "no OpenGL ES 2.0 context";
        scene = tovik::Scene::create();
        tovik::Director* director = tovik::Director::getInstance();
        if (director->getRunningScene() == nullptr) {
            director->runWithScene(scene);
        } else {
            director->replaceScene(scene);
        }
        director->setNextScene();
    }
    void TearDown() override { tovik::PoolManager::getInstance()->getCurrentPool()->clear(); }

    // One display refresh: the director updates, draws the running scene and presents it; the
    // frame is read back.
    void drawFrame() {
        tovik::Director* director = tovik::Director::getInstance();
        const auto before = director->getTotalFrames();
        // The director skips a refresh in which no time passed (the first after a start).
        for (int attempt = 0; attempt < 3 && director->getTotalFrames() == before; ++attempt) {
            context().clock().waitForNextRefresh();
            context().beginFrame();
            director->drawScene();
        }
        ASSERT_NE(director->getTotalFrames(), before) << "the director drew no frame";
        int width = 0;
        int height = 0;
        context().view()->readPixels(frame, width, height);
    }

    // The RGBA of (x, y) of the last frame, y up.
    tovik::Color4B framePixel(int x, int y) const {
        const size_t at = (static_cast<size_t>(kFrameSize - 1 - y) * kFrameSize + static_cast<size_t>(x)) * 4;
        return tovik::Color4B(frame[at], frame[at + 1], frame[at + 2], frame[at + 3]);
    }

    // A texture of one colour, kept by the texture cache under the key.
    static tovik::Texture2D* solidTexture(const std::string& key, tovik::Color4B colour, int width, int height) {
        std::vector<unsigned char> rgba(static_cast<size_t>(width * height * 4));
        for (size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = colour.r;
            rgba[i + 1] = colour.g;
            rgba[i + 2] = colour.b;
            rgba[i + 3] = colour.a;
        }
        auto* image = new tovik::Image();
        tovik::Texture2D* texture = nullptr;
        if (image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), width, height, 8, false)) {
            texture = tovik::Director::getInstance()->getTextureCache()->addImage(image, key);
        }
        image->release();
        return texture;
    }

    static tovik::testing::GLTestContext& context() {
        static tovik::testing::GLTestContext gl;
        return gl;
    }

    static inline bool s_ready = false;
    tovik::Scene* scene = nullptr;
    std::vector<uint8_t> frame;
};

}  // namespace game_testing
