// What a sprite batch node's bookkeeping costs its callers, each beside a plain node doing the
// same (the floor: what the tree itself costs), on a real GL (Mesa's llvmpipe, surfaceless).
// BM_BatchAddFlat / BM_NodeAddFlat: N sprites added one by one as children.
// BM_BatchEndWithSpritesKept / BM_NodeEndWithSpritesKept: the parent of N sprites ends while
// something else keeps the sprites.
// BM_BatchReorderDeep / BM_NodeReorderDeep: the sprite at the end of a chain of D sprites
// reorders its child, each time right after a sort of the batch (sorted:1; the sort untimed) or
// over and over after one (sorted:0).
// BM_BatchAttachChain: a chain of D sprites built outside the batch joins it; the complexity
// report shows the time growing with D.
// Each reports "per_sprite" (per call for the reorders); compare each batch figure with its floor.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "scenes/ReadyGLContext.h"
#include "scenes/SceneRoot.h"
#include "tovik/2d/Node.h"
#include "tovik/2d/Sprite.h"
#include "tovik/2d/SpriteBatchNode.h"
#include "tovik/base/PoolManager.h"

namespace {

using tovik::Node;
using tovik::Sprite;
using tovik::SpriteBatchNode;

using GLSetup = tovik::testing::ReadyGLContext;

GLSetup& gl() {
    static GLSetup setup(64, 64);
    return setup;
}

void clearPool() { tovik::PoolManager::getInstance()->getCurrentPool()->clear(); }

// A parent for the sprites, kept by the caller (one reference): a batch of the built-in white
// texture with room for `capacity` quads, or a plain node.
Node* makeParent(bool batch, int64_t capacity) {
    if (!batch) return tovik::testing::SceneRoot::create();
    Sprite* probe = Sprite::create();  // makes the built-in white texture
    Node* parent = SpriteBatchNode::createWithTexture(probe->getTexture(), capacity);
    parent->retain();
    return parent;
}

// `count` sprites, each kept by the caller (one reference).
std::vector<Sprite*> makeSprites(int64_t count) {
    std::vector<Sprite*> sprites;
    sprites.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        Sprite* sprite = Sprite::create();
        sprite->retain();
        sprites.push_back(sprite);
    }
    clearPool();
    return sprites;
}

void releaseAll(const std::vector<Sprite*>& sprites) {
    for (Sprite* sprite : sprites) sprite->release();
}

void perSprite(benchmark::State& state, int64_t count) {
    state.counters["per_sprite"] = benchmark::Counter(static_cast<double>(count) * state.iterations(),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// N sprites added to a parent that then ends, the same sprites every iteration, so that what is
// timed is the parent's work, not the allocator's (a sprite's first batch makes its matrix into
// the batch once). Timed: the adds, or the parent's end with the sprites kept.
void flatSprites(benchmark::State& state, bool batch, bool timeTheEnd) {
    if (!gl().ready) {
        state.SkipWithError("no GL context");
        return;
    }
    const int64_t count = state.range(0);
    const std::vector<Sprite*> sprites = makeSprites(count);
    for (auto _ : state) {
        state.PauseTiming();
        Node* parent = makeParent(batch, count);
        clearPool();
        if (timeTheEnd) {
            for (Sprite* sprite : sprites) parent->addChild(sprite);
            state.ResumeTiming();
            parent->release();
        } else {
            state.ResumeTiming();
            for (Sprite* sprite : sprites) parent->addChild(sprite);
            state.PauseTiming();
            parent->release();
            state.ResumeTiming();
        }
    }
    releaseAll(sprites);
    perSprite(state, count);
}

// A chain of `depth` sprites, each the only child of the one before, the first kept by the caller.
std::vector<Sprite*> makeChain(int64_t depth) {
    std::vector<Sprite*> chain;
    chain.reserve(static_cast<size_t>(depth));
    for (int64_t i = 0; i < depth; ++i) {
        Sprite* sprite = Sprite::create();
        if (!chain.empty()) chain.back()->addChild(sprite);
        chain.push_back(sprite);
    }
    chain.front()->retain();
    clearPool();
    return chain;
}

// Reorders at the end of the chain, each right after the batch's sort (sorted: the first mark
// since the sort walks up to the batch) or one after another (only the first does).
void reorderDeep(benchmark::State& state, bool batch) {
    if (!gl().ready) {
        state.SkipWithError("no GL context");
        return;
    }
    const int64_t depth = state.range(0);
    const bool sortEach = state.range(1) != 0;
    Node* parent = makeParent(batch, depth);
    const std::vector<Sprite*> chain = makeChain(depth);
    parent->addChild(chain.front());
    chain.front()->release();
    parent->sortAllChildren();
    Sprite* last = chain[chain.size() - 2];
    Sprite* child = chain.back();
    int z = 0;
    for (auto _ : state) {
        if (sortEach) {
            state.PauseTiming();
            parent->sortAllChildren();
            state.ResumeTiming();
        }
        last->reorderChild(child, ++z & 1);
    }
    state.counters["per_call"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    parent->release();
}

void BM_BatchAddFlat(benchmark::State& state) { flatSprites(state, true, false); }
void BM_NodeAddFlat(benchmark::State& state) { flatSprites(state, false, false); }
void BM_BatchEndWithSpritesKept(benchmark::State& state) { flatSprites(state, true, true); }
void BM_NodeEndWithSpritesKept(benchmark::State& state) { flatSprites(state, false, true); }
void BM_BatchReorderDeep(benchmark::State& state) { reorderDeep(state, true); }
void BM_NodeReorderDeep(benchmark::State& state) { reorderDeep(state, false); }

void BM_BatchAttachChain(benchmark::State& state) {
    if (!gl().ready) {
        state.SkipWithError("no GL context");
        return;
    }
    const int64_t depth = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        Node* batch = makeParent(true, depth);
        const std::vector<Sprite*> chain = makeChain(depth);
        state.ResumeTiming();
        batch->addChild(chain.front());
        state.PauseTiming();
        chain.front()->release();
        batch->release();
        state.ResumeTiming();
    }
    perSprite(state, depth);
    state.SetComplexityN(depth);
}

void sizes(benchmark::internal::Benchmark* counts) {
    for (int64_t count = 1000; count <= 16000; count *= 4) counts->Arg(count);
    counts->ArgName("sprites")->UseRealTime()->Unit(benchmark::kMicrosecond);
}
void depths(benchmark::internal::Benchmark* chains) {
    for (int64_t depth = 1000; depth <= 8000; depth *= 2) chains->Arg(depth);
    chains->ArgName("depth")->UseRealTime()->Unit(benchmark::kMicrosecond);
}
void reorderDepths(benchmark::internal::Benchmark* chains) {
    for (int64_t depth = 1000; depth <= 8000; depth *= 2) {
        chains->Args({depth, 0});
        chains->Args({depth, 1});
    }
    chains->ArgNames({"depth", "sorted"})->UseRealTime()->Unit(benchmark::kNanosecond);
}

BENCHMARK(BM_BatchAddFlat)->Apply(sizes);
BENCHMARK(BM_NodeAddFlat)->Apply(sizes);
BENCHMARK(BM_BatchEndWithSpritesKept)->Apply(sizes);
BENCHMARK(BM_NodeEndWithSpritesKept)->Apply(sizes);
BENCHMARK(BM_BatchReorderDeep)->Apply(reorderDepths);
BENCHMARK(BM_NodeReorderDeep)->Apply(reorderDepths);
BENCHMARK(BM_BatchAttachChain)->Apply(depths)->Complexity();

}  // namespace
