// One frame of the game's world during play, hosted as the round's scene hosts it (the
// character jumping from column to column by itself, birds, clouds, water and the scrolling
// scenery), on a real GL (Mesa's llvmpipe, surfaceless, 640 x 960).
//
// BM_WorldUpdate: the running actions and the world's own step (character, terrain, scenery,
//   birds) of one frame, without GL.
// BM_WorldUpdateAndVisit: the same plus the visit of the scene (transforms, culling, recording
//   the quad commands): the world's CPU cost of a frame.
// BM_WorldFrame: the same plus the renderer's work through GL (batching, upload, draw): a whole
//   frame of the world.
// BM_EmptyFrameFloor: the scheduler step and the visit and render of an empty scene: the floor
//   every frame pays, to compare against.
// Counters: allocations per frame (counted around the world's frame only; the player's choice of
// hold is outside it), and nodes made per second of play (columns, clouds, trees, water, birds).

#include <benchmark/benchmark.h>

#include <memory>

#include "AllocationCounter.h"
#include "world/WorldTestSupport.h"

namespace {

using game_testing::Autopilot;
using game_testing::World;

// A round in play that restarts itself when the character falls or can't go on.
class Round {
public:
    Round() { restart(); }

    // Whether the next frame needs the player's choice of hold or a new round: work that is not
    // the world's, kept out of the timing.
    bool needsPlayer() const {
        return _world->over || _world->player->getState() == Player::Falling || _pilot->wantsToChoose();
    }
    void play() {
        if (!_pilot->beforeFrame() || _world->over || _world->player->getState() == Player::Falling) restart();
    }

    // One frame; returns the allocations the world's frame made.
    long frame(bool visit, bool render) {
        const long before = g_allocations.load();
        _world->frame();
        if (visit) {
            tovik::testing::GLTestContext* gl = game_testing::worldGL();
            if (render) gl->beginFrame();
            _world->scene->visit(gl->renderer(), tovik::Mat4::IDENTITY, 0);
            if (render) {
                gl->renderer()->render();
            } else {
                gl->renderer()->clean();
            }
        }
        const long made = g_allocations.load() - before;
        countNodes();
        return made;
    }

    long nodesMade() const { return _made; }

private:
    void restart() {
        _pilot.reset();
        _world.reset();
        GameRandom::seed(++_seed);
        _world = std::make_unique<World>();
        _world->startGame();
        while (_world->state != World::Playing) _world->frame();
        _pilot = std::make_unique<Autopilot>(*_world);
        _lastCount = static_cast<long>(_world->scene->getChildrenCount());
    }
    // Counts the nodes that appeared in the scene since the last frame.
    void countNodes() {
        const long now = static_cast<long>(_world->scene->getChildrenCount());
        if (now > _lastCount) _made += now - _lastCount;
        _lastCount = now;
    }

    unsigned _seed = 0;
    std::unique_ptr<World> _world;
    std::unique_ptr<Autopilot> _pilot;
    long _lastCount = 0;
    long _made = 0;
};

void runWorld(benchmark::State& state, bool visit, bool render) {
    if (game_testing::worldGL() == nullptr) {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    Round round;
    for (int i = 0; i < 600; ++i) {  // past the first scenery
        round.play();
        round.frame(visit, render);
    }
    const long nodesBefore = round.nodesMade();
    long allocations = 0;
    long frames = 0;
    long quietFrames = 0;
    for (auto _ : state) {
        if (round.needsPlayer()) {
            state.PauseTiming();
            round.play();
            state.ResumeTiming();
        } else {
            round.play();  // only counts down the hold
        }
        const long made = round.frame(visit, render);
        allocations += made;
        quietFrames += made == 0 ? 1 : 0;
        ++frames;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
    state.counters["frames_without_alloc"] = static_cast<double>(quietFrames) / static_cast<double>(frames);
    state.counters["nodes_per_second"] =
        static_cast<double>(round.nodesMade() - nodesBefore) * 60.0 / static_cast<double>(frames);
}

void BM_WorldUpdate(benchmark::State& state) { runWorld(state, false, false); }
void BM_WorldUpdateAndVisit(benchmark::State& state) { runWorld(state, true, false); }
void BM_WorldFrame(benchmark::State& state) { runWorld(state, true, true); }

void BM_EmptyFrameFloor(benchmark::State& state) {
    tovik::testing::GLTestContext* gl = game_testing::worldGL();
    if (gl == nullptr) {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    tovik::Scene* scene = tovik::Scene::create();
    scene->retain();
    for (auto _ : state) {
        tovik::Director::getInstance()->getScheduler()->update(game_testing::kFrameTime);
        gl->beginFrame();
        scene->visit(gl->renderer(), tovik::Mat4::IDENTITY, 0);
        gl->renderer()->render();
    }
    scene->release();
}

BENCHMARK(BM_WorldUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldUpdateAndVisit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EmptyFrameFloor)->Unit(benchmark::kMicrosecond);

}  // namespace
