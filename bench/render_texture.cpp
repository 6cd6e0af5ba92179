// A 640 x 1136 scene (a full-window background and 300 sprites over it) on a real GL (Mesa's
// llvmpipe, surfaceless):
// - BM_SceneToScreen: the scene drawn to the engine's framebuffer, up to glFinish: the peer.
// - BM_SceneToRenderTexture: the same scene drawn into a window-sized render texture.
// - BM_SceneToRenderTextureAndReadBack: that, then the pixels read back into a flipped Image.
// - BM_SnapshotFrame: the frame that writes the round's snapshot, as the game has it: the
//   capture drawn into the render texture and the PNG written by the save command inside the
//   frame's draw pass, with the scene drawn to the screen too.
// Every case is reported against BM_SceneToScreen, the same frame without render texture.

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ScratchDirectory.h"
#include "renderer/GLTestContext.h"
#include "scenes/SceneRoot.h"
#include "services/LinuxServiceParts.h"
#include "tovik/2d/RenderTexture.h"
#include "tovik/2d/Sprite.h"
#include "tovik/base/PoolManager.h"
#include "tovik/platform/Image.h"
#include "tovik/platform/linux/PlatformPaths.h"
#include "tovik/renderer/TextureCache.h"
#include "utils/ScreenCapture.h"

namespace {

using tovik::Mat4;
using tovik::Node;
using tovik::Sprite;
using tovik::testing::GLTestContext;
using Root = tovik::testing::SceneRoot;

constexpr int kWidth = 640;
constexpr int kHeight = 1136;
constexpr int kSprites = 300;

struct Setup {
    tovik::testing::ScratchDirectory home;
    GLTestContext context;
    Root* scene = nullptr;
    bool ready = false;

    Setup() {
        std::string error;
        ready = context.setUp(kWidth, kHeight, &error);
        if (!ready) {
            std::fprintf(stderr, "no OpenGL ES 2.0 context: %s\n", error.c_str());
            return;
        }
        // Snapshots go into a private temporary directory under a scratch home, through the
        // parts the program installs at launch.
        LinuxServiceParts::install();
        tovik::PlatformPaths::setHomeDirectory(home.path());
        scene = buildScene();
    }

    // A 64 x 64 texture of soft gradients, so the PNG is not trivially compressible.
    static tovik::Texture2D* gradientTexture() {
        std::vector<unsigned char> rgba(64 * 64 * 4);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                unsigned char* p = &rgba[static_cast<size_t>((y * 64 + x) * 4)];
                p[0] = static_cast<unsigned char>(x * 4);
                p[1] = static_cast<unsigned char>(y * 4);
                p[2] = static_cast<unsigned char>((x ^ y) * 4);
                p[3] = 255;
            }
        }
        auto* image = new tovik::Image();
        image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), 64, 64, 8, false);
        tovik::Texture2D* texture = tovik::Director::getInstance()->getTextureCache()->addImage(image, "gradient");
        image->release();
        return texture;
    }

    static Root* buildScene() {
        tovik::Texture2D* texture = gradientTexture();
        Root* root = Root::create();
        Sprite* background = Sprite::createWithTexture(texture);
        background->setAnchorPoint(tovik::Vec2::ZERO);
        background->setScale(kWidth / 64.0f, kHeight / 64.0f);
        root->addChild(background);
        for (int i = 0; i < kSprites; ++i) {
            Sprite* sprite = Sprite::createWithTexture(texture);
            sprite->setPosition(static_cast<float>((i * 37) % kWidth), static_cast<float>((i * 91) % kHeight));
            sprite->setRotation(static_cast<float>(i * 7));
            root->addChild(sprite);
        }
        tovik::PoolManager::getInstance()->getCurrentPool()->clear();
        return root;
    }
};

Setup& setup() {
    static Setup instance;
    return instance;
}

bool ready(benchmark::State& state) {
    if (!setup().ready) {
        state.SkipWithError("no GL context");
        return false;
    }
    return true;
}

void drawToScreen(Setup& s) {
    s.context.beginFrame();
    s.scene->visit(s.context.renderer(), Mat4::IDENTITY, 0);
    s.context.renderer()->render();
}

void BM_SceneToScreen(benchmark::State& state) {
    if (!ready(state)) return;
    Setup& s = setup();
    for (auto _ : state) {
        drawToScreen(s);
        glFinish();
    }
}
BENCHMARK(BM_SceneToScreen)->Unit(benchmark::kMillisecond);

void renderTextureCase(benchmark::State& state, bool readBack) {
    if (!ready(state)) return;
    Setup& s = setup();
    tovik::RenderTexture* texture = tovik::RenderTexture::create(kWidth, kHeight);
    if (texture == nullptr) {
        state.SkipWithError("no render texture");
        return;
    }
    texture->retain();
    for (auto _ : state) {
        s.context.beginFrame();
        texture->beginWithClear(0, 0, 0, 1);
        s.scene->visit(s.context.renderer(), Mat4::IDENTITY, 0);
        texture->end();
        s.context.renderer()->render();
        if (readBack) {
            tovik::Image* image = texture->newImage(true);
            benchmark::DoNotOptimize(image->getData());
            image->release();
        } else {
            glFinish();
        }
    }
    texture->release();
}

void BM_SceneToRenderTexture(benchmark::State& state) { renderTextureCase(state, false); }
BENCHMARK(BM_SceneToRenderTexture)->Unit(benchmark::kMillisecond);

void BM_SceneToRenderTextureAndReadBack(benchmark::State& state) { renderTextureCase(state, true); }
BENCHMARK(BM_SceneToRenderTextureAndReadBack)->Unit(benchmark::kMillisecond);

void BM_SnapshotFrame(benchmark::State& state) {
    if (!ready(state)) return;
    Setup& s = setup();
    int written = 0;
    for (auto _ : state) {
        ScreenCapture::capture(s.scene, "snapshot.png", nullptr, nullptr);
        ScreenCapture::saveLastSnapshot([&written] { ++written; });
        drawToScreen(s);  // the save command runs in this draw pass
        glFinish();
    }
    if (written != static_cast<int>(state.iterations())) {
        state.SkipWithError("a snapshot was not written");
    }
}
BENCHMARK(BM_SnapshotFrame)->Unit(benchmark::kMillisecond);

}  // namespace
