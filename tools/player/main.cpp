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

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "AppController.h"
#include "AppDelegate.h"
#include "LaunchOptions.h"
#include "RoundPlayer.h"
#include "tovik/platform/linux/RunLoop.h"

static AppDelegate s_sharedApplication;

namespace {

bool parseNumber(const char* text, unsigned long* value) {
    char* end = nullptr;
    *value = std::strtoul(text, &end, 10);
    return end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
    unsigned long seed = 1;
    unsigned long rounds = 20;
    std::string out;
    std::vector<const char*> gameArguments = {argv[0], "--headless"};
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--seed" && hasValue && parseNumber(argv[i + 1], &seed)) {
            ++i;
        } else if (argument == "--rounds" && hasValue && parseNumber(argv[i + 1], &rounds) && rounds > 0) {
            ++i;
        } else if (argument == "--out" && hasValue) {
            out = argv[++i];
        } else {
            gameArguments.push_back(argv[i]);
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "usage: %s --seed N --rounds R --out FILE [vantrel options]\n", argv[0]);
        return 2;
    }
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
    AppController::setTouchSource([&player](uint64_t tick, tovik::TKEAGLView* view,
                                            const AppController::TouchSink& sink) {
        player.beforeTick(tick, view, sink);
        if (player.finished()) tovik::RunLoop::getMain()->stop();
    });
    const int status = AppController::run(options);
    AppController::setTouchSource(nullptr);
    if (status != 0) return status;
    if (!player.finished()) {
        std::fprintf(stderr, "vantrel-player: only %d of %lu rounds were played in %llu frames\n",
                     player.roundsPlayed(), rounds, static_cast<unsigned long long>(options.frames));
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
