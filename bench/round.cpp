// The game as the player runs it.
//
// BM_PlayFrame: one whole director frame of a round in play (update of the scene, its actions
//   and the world, the visit, and the draw through GL on Mesa's llvmpipe) at the default
//   device's size (750 x 1334 pixels), the character jumping from column to column by itself.
//   Each frame is timed on its own; the counters give the median and the 99th percentile in
//   milliseconds and the allocations per frame. The choice of each hold, and a new round after
//   a fall, happen between frames, outside the timing.
// BM_EmptyFrameFloor: the same director frame over an empty scene, the floor every frame pays.
// BM_LaunchToTitle: the executable from process start to its first drawn frame of the title
//   screen (headless, one frame), against BM_ProcessFloor, a process that does nothing.

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "AllocationCounter.h"
#include "JumpPlanner.h"
#include "platform/ScratchDirectory.h"
#include "round/RoundTestSupport.h"
#include "scene/Objects/Player.h"

namespace {

constexpr int kDeviceWidth = 750;
constexpr int kDeviceHeight = 1334;

round_testing::RoundShared* host() {
    static round_testing::RoundShared* shared = new round_testing::RoundShared(kDeviceWidth, kDeviceHeight);
    return shared->ready ? shared : nullptr;
}

// One display-link tick; glFinish makes the timing include llvmpipe's rasterising, which would
// otherwise finish on its own threads after the frame is "done".
void tick(round_testing::RoundShared* shared) {
    shared->context.clock().advanceMicroseconds(16667);
    tovik::Director::getInstance()->drawScene();
    glFinish();
}

// A round in play, restarted whenever it ends; the player's work runs between frames.
class PlayedRound {
public:
    explicit PlayedRound(round_testing::RoundShared* shared) : _shared(shared) { restart(); }

    void beforeFrame() {
        if (_scene->getState() == MainScene::Over || _scene->getPlayer()->getState() == Player::Falling) restart();
        Player* player = _scene->getPlayer();
        if (_releaseIn > 0) {
            if (--_releaseIn == 0) _scene->onTouchEnded(nullptr, nullptr);
            return;
        }
        if (_scene->getState() != MainScene::Playing || player->getState() != Player::Ready || player->isTouching()) {
            return;
        }
        int hold = player_tool::JumpPlanner::holdToReach(_scene);
        if (hold < 0) hold = player_tool::JumpPlanner::kLongestHold;
        _scene->onTouchBegan(nullptr, nullptr);
        if (hold == 0) {
            _scene->onTouchEnded(nullptr, nullptr);
        } else {
            _releaseIn = hold;
        }
    }

private:
    void restart() {
        _scene = MainScene::create();
        tovik::Director* director = tovik::Director::getInstance();
        if (director->getRunningScene() == nullptr) {
            director->runWithScene(_scene);
        } else {
            director->replaceScene(_scene);
        }
        tick(_shared);
        _scene->startGame();
        while (_scene->getState() != MainScene::Playing) tick(_shared);
        _releaseIn = 0;
    }

    round_testing::RoundShared* _shared;
    MainScene* _scene = nullptr;
    int _releaseIn = 0;
};

// One frame timed: its time goes to the benchmark and the list, its allocations to the count.
void timeTick(benchmark::State& state, round_testing::RoundShared* shared, std::vector<double>* milliseconds,
              long* allocations) {
    const long before = g_allocations.load();
    const auto start = std::chrono::steady_clock::now();
    tick(shared);
    const auto end = std::chrono::steady_clock::now();
    *allocations += g_allocations.load() - before;
    const double elapsed = std::chrono::duration<double>(end - start).count();
    state.SetIterationTime(elapsed);
    milliseconds->push_back(elapsed * 1000);
}

void reportTimes(benchmark::State& state, std::vector<double>& milliseconds, long allocations) {
    if (milliseconds.empty()) return;
    std::sort(milliseconds.begin(), milliseconds.end());
    state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
    state.counters["p99_ms"] = milliseconds[std::min(milliseconds.size() - 1, milliseconds.size() * 99 / 100)];
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(milliseconds.size());
}

void BM_PlayFrame(benchmark::State& state) {
    round_testing::RoundShared* shared = host();
    if (shared == nullptr) {
        state.SkipWithError("no OpenGL ES 2.0 context or no built resources");
        return;
    }
    PlayedRound round(shared);
    std::vector<double> milliseconds;
    long allocations = 0;
    for (auto _ : state) {
        round.beforeFrame();
        tovik::PoolManager::getInstance()->getCurrentPool()->clear();
        timeTick(state, shared, &milliseconds, &allocations);
    }
    reportTimes(state, milliseconds, allocations);
}
BENCHMARK(BM_PlayFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1200);

void BM_EmptyFrameFloor(benchmark::State& state) {
    round_testing::RoundShared* shared = host();
    if (shared == nullptr) {
        state.SkipWithError("no OpenGL ES 2.0 context or no built resources");
        return;
    }
    tovik::Director::getInstance()->replaceScene(tovik::Scene::create());
    tick(shared);
    std::vector<double> milliseconds;
    long allocations = 0;
    for (auto _ : state) {
        timeTick(state, shared, &milliseconds, &allocations);
    }
    reportTimes(state, milliseconds, allocations);
}
BENCHMARK(BM_EmptyFrameFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);

void spawn(benchmark::State& state, const std::string& command) {
    for (auto _ : state) {
        const int status = std::system(command.c_str());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError(("failed: " + command).c_str());
            return;
        }
    }
}

void BM_LaunchToTitle(benchmark::State& state) {
    // A home of this run's own: runs side by side never share one.
    const tovik::testing::ScratchDirectory home;
    if (home.path().empty()) {
        state.SkipWithError("no scratch directory");
        return;
    }
    spawn(state, std::string(TOVIK_BUILD_DIR) + "/vantrel --headless --frames 1 --home '" + home.path() +
                     "' >/dev/null 2>&1");
}
BENCHMARK(BM_LaunchToTitle)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ProcessFloor(benchmark::State& state) { spawn(state, "/bin/true"); }
BENCHMARK(BM_ProcessFloor)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
