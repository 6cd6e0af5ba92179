#pragma once
// The command line of the executable.
//
//   vantrel [--headless] [--frames N] [--screenshot [FRAME|launch:]FILE.png]... [--device NAME]
//           [--touches FILE] [--lang CODE] [--home DIR] [--resources DIR]
//           [--promotion-server URL] [--push ITEM] [--seed N]

#include <cstdint>
#include <string>
#include <vector>

struct LaunchOptions {
    struct Screenshot {
        uint64_t frame = 0;  // 0: the last drawn frame
        bool launch = false;  // the frame shown while the launch is held (frame is then 0)
        std::string path;
    };

    bool headless = false;
    uint64_t frames = 0;  // 0: run until the window closes (or forever, headless)
    std::vector<Screenshot> screenshots;
    std::string device;
    std::string touchScript;
    std::string language;
    std::string homeDirectory;
    std::string resourceDirectory;
    std::string promotionServer;  // overrides VANTREL_PROMOTION_SERVER
    std::string pushItem;         // a launch from a push naming this store item
    bool seedGiven = false;
    uint32_t seed = 0;  // the world's seed, when given
    bool showHelp = false;

    // The seed of the run's random numbers, and so of its themes, columns and birds: the one given;
    // else, headless, the one the game's generator runs from unseeded, so that the same inputs
    // always give the same run; else one drawn from the system's entropy, a new world at every
    // launch.
    static constexpr uint32_t kHeadlessSeed = 1;
    uint32_t worldSeed(bool headless) const;

    // Parses argv; false with `error` filled on anything it doesn't understand.
    bool parse(int argc, const char* const* argv, std::string* error);
    // The usage text, naming the program as `program` (argv[0], escaped as log text).
    static std::string usage(const char* program);

    // The one reading of a number on a command line: decimal digits alone (no white space, no
    // sign) of at most `largest`. False for anything else, a number past `largest` included, which
    // is refused rather than wrapped or clamped.
    static bool parseWholeNumber(const std::string& text, uint64_t largest, uint64_t* value);
};
