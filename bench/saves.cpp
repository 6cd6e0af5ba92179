// What a game over costs in saves on the main thread: the report kept for the leaderboard, then
// the new best score kept in the settings, one after the other in the documents folder, with no
// other copy of the game about. Rounds come a while apart: the time between them isn't counted.

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "gamecenter/LeaderboardStore.h"
#include "platform/ScratchDirectory.h"
#include "settings/Settings.h"
#include "tovik/platform/linux/PlatformPaths.h"

static void BM_GameOverSaves(benchmark::State& state) {
    tovik::testing::ScratchDirectory scratch;
    tovik::PlatformPaths::setHomeDirectory(scratch / "home");
    auto* settings = new Settings(tovik::PlatformPaths::documentsDirectory() + "/" + Settings::kFileName);
    long score = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        state.ResumeTiming();
        ++score;
        if (!LeaderboardStore::addScore("Vantrel.Scores", score) || !settings->updateScore(score)) {
            state.SkipWithError("a save failed");
            break;
        }
    }
    settings->release();
    tovik::PlatformPaths::setHomeDirectory("");
}
BENCHMARK(BM_GameOverSaves)->Unit(benchmark::kMillisecond);
