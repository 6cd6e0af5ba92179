// N sprites of one texture, each moved, turned and scaled every frame, on a real GL (Mesa's
// llvmpipe, surfaceless). BM_SpritesUpdateAndVisit measures the CPU side a moving sprite costs:
// the three setters, the visit (transform, culling, recording one quad command). BM_SpritesFrame
// adds the renderer (CPU transform to world space, batching, upload, draw, up to glFinish): the
// total frame time. Sprites are 2 x 2 pixels so that llvmpipe's filling doesn't dominate.
// Compare "per_sprite" with the floor of bench_renderer_quads (BM_AffineTransformFloor).

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <cstdio>
#include <string>
#include <vector>

#include "scenes/ReadyGLContext.h"
#include "scenes/SceneRoot.h"
#include "scenes/SpriteGrid.h"
#include "tovik/2d/Sprite.h"
#include "tovik/base/PoolManager.h"

namespace {

using tovik::Mat4;
using tovik::Node;
using tovik::Sprite;
using Root = tovik::testing::SceneRoot;

using GLSetup = tovik::testing::ReadyGLContext;

GLSetup& gl() {
    static GLSetup setup(64, 64);
    return setup;
}

// Sprites of the built-in 2 x 2 white texture spread over the window, all on screen.
Root* makeScene(int count, std::vector<Sprite*>* sprites) {
    Root* root = Root::create();
    *sprites = tovik::testing::addSpriteGrid(root, count);
    tovik::PoolManager::getInstance()->getCurrentPool()->clear();
    return root;
}

void moveAll(const std::vector<Sprite*>& sprites, long frame) {
    const float wobble = static_cast<float>(frame & 1) - 0.5f;
    for (size_t i = 0; i < sprites.size(); ++i) {
        Sprite* sprite = sprites[i];
        sprite->setPosition(sprite->getPositionX() + wobble, sprite->getPositionY() - wobble);
        sprite->setRotation(sprite->getRotation() + 3);
        sprite->setScale(1.0f + 0.25f * wobble);
    }
}

void runSprites(benchmark::State& state, bool render) {
    GLSetup& setup = gl();
    if (!setup.ready) {
        state.SkipWithError("no GL context");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    std::vector<Sprite*> sprites;
    Root* root = makeScene(count, &sprites);
    tovik::Renderer* renderer = setup.context.renderer();
    long frame = 0;
    for (auto _ : state) {
        moveAll(sprites, frame++);
        root->visit(renderer, Mat4::IDENTITY, 0);
        if (render) {
            setup.context.beginFrame();
            renderer->render();
            glFinish();
        } else {
            renderer->clean();
        }
    }
    state.counters["draw_calls"] = render ? static_cast<double>(renderer->getDrawnBatches()) : 0.0;
    state.counters["per_sprite"] = benchmark::Counter(static_cast<double>(count) * state.iterations(),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    root->release();
    tovik::PoolManager::getInstance()->getCurrentPool()->clear();
}

void BM_SpritesUpdateAndVisit(benchmark::State& state) { runSprites(state, false); }
void BM_SpritesFrame(benchmark::State& state) { runSprites(state, true); }

BENCHMARK(BM_SpritesUpdateAndVisit)->Arg(1000)->Arg(10000)->Arg(50000)->ArgName("sprites")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpritesFrame)->Arg(1000)->Arg(10000)->Arg(50000)->ArgName("sprites")->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
