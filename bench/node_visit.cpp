// Visiting a scene of 10,000 nodes, as the director does every frame, in two shapes: flat (all
// children of one root) and deep (1,000 chains ten levels deep under one root). Each shape runs
// unchanged (the per-frame floor: one flag test per node), with the root moved (every model-view
// matrix recomputed, the local ones cached) and with every node moved (every local matrix
// rebuilt too). Reported per node, with the heap allocations of a frame, which should be none.
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "tovik/2d/Node.h"
#include "tovik/base/PoolManager.h"


namespace {

using namespace tovik;

constexpr int kNodes = 10000;
constexpr int kDepth = 10;

enum class Shape { Flat, Deep };
enum class Change { None, Root, Every };

// The tree, with every node but the root in `all`. The root holds the only reference.
Node* buildTree(Shape shape, std::vector<Node*>* all) {
    Node* root = new Node();
    root->setContentSize(Size(640, 960));
    const int chains = shape == Shape::Flat ? kNodes : kNodes / kDepth;
    const int depth = shape == Shape::Flat ? 1 : kDepth;
    for (int c = 0; c < chains; ++c) {
        Node* parent = root;
        for (int d = 0; d < depth; ++d) {
            Node* node = new Node();
            node->setContentSize(Size(32, 32));
            node->setAnchorPoint(Vec2(0.5f, 0.5f));
            node->setPosition(static_cast<float>(c % 640), static_cast<float>(d * 4));
            node->setRotation(static_cast<float>(c % 7));
            parent->addChild(node, c % 3 - 1);
            node->release();
            all->push_back(node);
            parent = node;
        }
    }
    return root;
}

void visitTree(benchmark::State& state, Shape shape, Change change) {
    std::vector<Node*> all;
    Node* root = buildTree(shape, &all);
    root->visit(nullptr, Mat4::IDENTITY, 0);  // first frame: sorts and computes everything

    long frames = 0;
    const long allocationsBefore = g_allocations.load();
    for (auto _ : state) {
        const float offset = static_cast<float>(frames & 1);
        if (change == Change::Root) {
            root->setPosition(offset, 0);
        } else if (change == Change::Every) {
            for (Node* node : all) {
                node->setPositionX(node->getPositionX() + (offset > 0 ? 1.0f : -1.0f));
            }
        }
        root->visit(nullptr, Mat4::IDENTITY, 0);
        ++frames;
    }
    const long allocations = g_allocations.load() - allocationsBefore;

    // Seconds per node, shown with an SI prefix ("16.3n" is 16.3 ns).
    state.counters["per_node"] = benchmark::Counter(
        kNodes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = frames > 0 ? static_cast<double>(allocations) / frames : 0.0;
    root->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

void BM_VisitFlatUnchanged(benchmark::State& state) { visitTree(state, Shape::Flat, Change::None); }
void BM_VisitFlatRootMoved(benchmark::State& state) { visitTree(state, Shape::Flat, Change::Root); }
void BM_VisitFlatEveryNodeMoved(benchmark::State& state) { visitTree(state, Shape::Flat, Change::Every); }
void BM_VisitDeepUnchanged(benchmark::State& state) { visitTree(state, Shape::Deep, Change::None); }
void BM_VisitDeepRootMoved(benchmark::State& state) { visitTree(state, Shape::Deep, Change::Root); }
void BM_VisitDeepEveryNodeMoved(benchmark::State& state) { visitTree(state, Shape::Deep, Change::Every); }

BENCHMARK(BM_VisitFlatUnchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VisitFlatRootMoved)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VisitFlatEveryNodeMoved)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VisitDeepUnchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VisitDeepRootMoved)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VisitDeepEveryNodeMoved)->Unit(benchmark::kMicrosecond);

}  // namespace
