// Stepping the actions of 10,000 running nodes, as the action manager does first in every
// frame: each node runs a repeated rotation and a repeated sequence of a jump, a fade and a
// delay. Reported per action, with the heap allocations of a frame, which should be none.
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "tovik/2d/ActionManager.h"
#include "tovik/2d/FadeTo.h"
#include "tovik/2d/JumpBy.h"
#include "tovik/2d/Node.h"
#include "tovik/2d/RepeatForever.h"
#include "tovik/2d/RotateBy.h"
#include "tovik/2d/Sequence.h"
#include "tovik/director/Director.h"
#include "tovik/base/PoolManager.h"


namespace {

using namespace tovik;

constexpr int kNodes = 10000;
constexpr int kActionsPerNode = 2;

void BM_StepActions(benchmark::State& state) {
    ActionManager* manager = Director::getInstance()->getActionManager();
    Node* root = new Node();
    root->onEnter();
    for (int i = 0; i < kNodes; ++i) {
        Node* node = new Node();
        root->addChild(node);
        node->release();
        node->runAction(RepeatForever::create(RotateBy::create(1.0f + (i % 5) * 0.1f, 360)));
        FadeOut* fade = FadeOut::create(0.3f);
        node->runAction(RepeatForever::create(Sequence::create(JumpBy::create(0.5f, Vec2(20, 0), 10, 1), fade,
                                                               fade->reverse(), DelayTime::create(0.2f), nullptr)));
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
    manager->update(1.0f / 60);  // first ticks

    long frames = 0;
    const long allocationsBefore = g_allocations.load();
    for (auto _ : state) {
        manager->update(1.0f / 60);
        ++frames;
    }
    const long allocations = g_allocations.load() - allocationsBefore;

    // Seconds per action, shown with an SI prefix ("16.3n" is 16.3 ns).
    state.counters["per_action"] = benchmark::Counter(kNodes * kActionsPerNode,
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = frames > 0 ? static_cast<double>(allocations) / frames : 0.0;
    root->onExit();
    root->cleanup();
    root->release();
}

BENCHMARK(BM_StepActions)->Unit(benchmark::kMicrosecond);

}  // namespace
