// vantrel-player: plays rounds of the game headless and writes the touches as a script.
//
//   vantrel-player --seed N --rounds R --out FILE [vantrel's options...]
//
// The game runs exactly as `vantrel --headless` runs it with the same options (give the same
// --device, --lang and a fresh --home to both), so `vantrel --headless --touches FILE --frames F`
// plays the same rounds again. F, the number of frames the script needs, is printed as
// "frames F" on the standard output. Its --seed picks the jumps; the world is the one every
// headless run plays (the game's default seed).

#include <malloc.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "AppController.h"
#include "AppDelegate.h"
#include "LaunchOptions.h"
#include "RoundPlayer.h"
#include "renderer/FramebufferStorage.h"
#include "tovik/platform/linux/RunLoop.h"
#include "tovik/platform/linux/TKEAGLView.h"

static AppDelegate s_sharedApplication;

int main(int argc, char** argv) {
    uint64_t seed = 1;
    uint64_t rounds = 20;
    std::string out;
    std::vector<const char*> gameArguments = {argv[0], "--headless"};
    const auto usage = [&argv](const std::string& problem) {
        if (!problem.empty()) std::fprintf(stderr, "vantrel-player: %s\n", problem.c_str());
        std::fprintf(stderr, "usage: %s --seed N --rounds R --out FILE [vantrel options]\n", argv[0]);
        return 2;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--seed") {
            // The round player's generator takes 32 bits: a larger seed is refused, not cut.
            if (!hasValue || !LaunchOptions::parseWholeNumber(argv[++i], UINT32_MAX, &seed)) {
                return usage("--seed needs a whole number from 0 to " + std::to_string(UINT32_MAX));
            }
        } else if (argument == "--rounds") {
            if (!hasValue || !LaunchOptions::parseWholeNumber(argv[++i], INT_MAX, &rounds)) {
                return usage("--rounds needs a whole number from 1 to " + std::to_string(INT_MAX));
            }
            if (rounds == 0) return usage("--rounds must be at least 1");
        } else if (argument == "--out") {
            if (!hasValue) return usage("--out needs a file name");
            out = argv[++i];
        } else {
            gameArguments.push_back(argv[i]);
        }
    }
    if (out.empty()) return usage("");
    LaunchOptions options;
    std::string error;
    if (!options.parse(static_cast<int>(gameArguments.size()), gameArguments.data(), &error)) {
        std::fprintf(stderr, "vantrel-player: %s\n", error.c_str());
        return 2;
    }
    // A run long enough for the rounds; the player stops it when they are played.
    if (options.frames == 0) options.frames = 3000 * rounds;
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);

    player_tool::RoundPlayer player(static_cast<uint32_t>(seed), static_cast<int>(rounds));
    // The player decides from the game's state, never its pixels: frames go into one pixel of
    // storage from the second tick on (the first lays the view out, which sizes the buffers), and
    // the tick the rounds end on, the last one drawn, at the view's size for the screenshot. A
    // screenshot of a chosen frame has every frame drawn whole.
    bool onePixel = false;
    bool everyFrameWhole = false;
    for (const LaunchOptions::Screenshot& shot : options.screenshots) everyFrameWhole = everyFrameWhole || shot.frame != 0;
    AppController::setTouchSource([&player, &onePixel, everyFrameWhole](uint64_t tick, tovik::TKEAGLView* view,
                                                                        const AppController::TouchSink& sink) {
        player.beforeTick(tick, view, sink);
        if (player.finished()) {
            if (onePixel) tovik::testing::storeFramebuffer(view->getDefaultFramebuffer(), view->getWidth(), view->getHeight());
            onePixel = false;
            tovik::RunLoop::getMain()->stop();
        } else if (!onePixel && !everyFrameWhole && tick > 1) {
            tovik::testing::storeFramebuffer(view->getDefaultFramebuffer(), 1, 1);
            onePixel = true;
        }
    });
    const int status = AppController::run(options);
    AppController::setTouchSource(nullptr);
    if (status != 0) return status;
    if (!player.finished()) {
        std::fprintf(stderr, "vantrel-player: only %d of %llu rounds were played in %llu frames\n",
                     player.roundsPlayed(), static_cast<unsigned long long>(rounds), static_cast<unsigned long long>(options.frames));
        return 1;
    }
    std::ofstream file(out);
    file << "# " << player.roundsPlayed() << " rounds played by vantrel-player, seed " << seed << "\n";
    for (const std::string& line : player.script()) file << line << "\n";
    file.close();
    if (!file) {
        std::fprintf(stderr, "vantrel-player: can't write %s\n", out.c_str());
        return 1;
    }
    std::printf("frames %llu\n", static_cast<unsigned long long>(player.lastTick()));
    return 0;
}
