#include "LaunchOptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ScratchDirectory.h"

namespace {

using tovik::testing::ScratchDirectory;

// Parses "vantrel" followed by the arguments; the error, or "" when they were taken.
std::string parseError(const std::vector<std::string>& arguments, LaunchOptions* parsed = nullptr) {
    std::vector<const char*> argv{"vantrel"};
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    LaunchOptions options;
    std::string error;
    const bool ok = options.parse(static_cast<int>(argv.size()), argv.data(), &error);
    if (parsed) *parsed = options;
    return ok ? "" : (error.empty() ? "<no message>" : error);
}

TEST(LaunchOptionsTest, EveryOptionThatCantBeHonouredIsToldByName) {
    ScratchDirectory scratch;
    const std::string file = scratch.write("touches.txt", "1 began 1 10 10\n");
    const std::string directory = scratch / "dir";
    std::filesystem::create_directories(directory);
    // Homes that resolve to nothing: the game could neither make nor write in them.
    std::filesystem::create_symlink("nowhere", scratch / "dangling");
    std::filesystem::create_symlink("loop", scratch / "loop");
    const struct {
        std::vector<std::string> arguments;
        const char* mentions;  // the option the message names
    } cases[] = {
        {{"--frames", "10", "--screenshot", "11:late.png"}, "--screenshot"},
        {{"--screenshot", "11:late.png", "--frames", "10"}, "--screenshot"},
        {{"--screenshot", "shot.jpg"}, "--screenshot"},
        {{"--screenshot", "shot"}, "--screenshot"},
        {{"--screenshot", ".png"}, "--screenshot"},
        {{"--screenshot", "a:b.png"}, "--screenshot"},
        {{"--screenshot", "3:a:b.png"}, "--screenshot"},
        {{"--screenshot", "launch:"}, "--screenshot"},
        {{"--screenshot", "launch:a:b.png"}, "--screenshot"},
        {{"--screenshot", "launched:a.png"}, "--screenshot"},
        {{"--touches", directory}, "--touches"},
        {{"--touches", scratch / "missing"}, "--touches"},
        {{"--resources", scratch / "missing"}, "--resources"},
        {{"--resources", file}, "--resources"},
        {{"--home", file}, "--home"},
        {{"--home", file + "/below"}, "--home"},
        {{"--home", "/proc/self/home"}, "--home"},
        {{"--home", scratch / "dangling"}, "--home"},
        {{"--home", scratch / "dangling/home"}, "--home"},
        {{"--home", scratch / "loop"}, "--home"},
        {{"--home", scratch / "loop/home"}, "--home"},
        {{"--promotion-server", "ftp://promo.example.com"}, "--promotion-server"},
        {{"--promotion-server", "promo.example.com"}, "--promotion-server"},
        {{"--promotion-server", "http://"}, "--promotion-server"},
        {{"--promotion-server", "http://promo example.com"}, "--promotion-server"},
        {{"--push"}, "--push"},
        {{"--lang", "english!"}, "--lang"},
        {{"--lang", "e"}, "--lang"},
        {{"--lang", "pt-"}, "--lang"},
        {{"--lang", "12"}, "--lang"},
        {{"--seed"}, "--seed"},
        {{"--seed", "-1"}, "--seed"},
        {{"--seed", "7x"}, "--seed"},
        {{"--seed", "4294967296"}, "--seed"},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& argument : c.arguments) shown += argument + " ";
        const std::string error = parseError(c.arguments);
        EXPECT_NE(error.find(c.mentions), std::string::npos) << shown << "-> \"" << error << "\"";
    }
}

TEST(LaunchOptionsTest, SoundOptionsAreTaken) {
    ScratchDirectory scratch;
    const std::string touches = scratch.write("touches.txt", "1 began 1 10 10\n");
    LaunchOptions options;
    ASSERT_EQ(parseError({"--frames", "10", "--screenshot", "10:last.PNG", "--screenshot", scratch / "any.png",
                          "--touches", touches, "--resources", scratch.path(), "--home", scratch / "new/home",
                          "--promotion-server", "HTTPS://promo.example.com:8080/x", "--lang", "zh-Hans_CN"},
                         &options),
              "");
    ASSERT_EQ(options.screenshots.size(), 2u);
    EXPECT_EQ(options.screenshots[0].frame, 10u);
    EXPECT_EQ(options.screenshots[0].path, "last.PNG");
    EXPECT_EQ(options.screenshots[1].frame, 0u);
    EXPECT_FALSE(options.screenshots[1].launch);
    // The launch image's frame comes before any counted one.
    LaunchOptions launch;
    ASSERT_EQ(parseError({"--frames", "1", "--screenshot", "launch:held.png"}, &launch), "");
    ASSERT_EQ(launch.screenshots.size(), 1u);
    EXPECT_TRUE(launch.screenshots[0].launch);
    EXPECT_EQ(launch.screenshots[0].path, "held.png");
    EXPECT_EQ(options.language, "zh-Hans_CN");
    EXPECT_EQ(parseError({"--push", "284882215"}, &options), "");
    EXPECT_EQ(options.pushItem, "284882215");
    // Without --frames the run has no end, so any frame can come.
    EXPECT_EQ(parseError({"--screenshot", "9000:late.png"}), "");
    EXPECT_EQ(parseError({"--lang", "en", "--home", scratch.path(), "--promotion-server", "http://127.0.0.1:1"}), "");
    // A link to a directory is a home like the directory, and so is a new one below it.
    std::filesystem::create_directories(scratch / "real-home");
    std::filesystem::create_symlink("real-home", scratch / "linked-home");
    EXPECT_EQ(parseError({"--home", scratch / "linked-home"}), "");
    EXPECT_EQ(parseError({"--home", scratch / "linked-home/new"}), "");
}

// A number on the command line is decimal digits alone: white space, a sign or a value past the
// option's range is refused, never skipped, negated or wrapped.
TEST(LaunchOptionsTest, NumbersAreDigitsAloneWithinTheirRange) {
    for (const char* frames : {" -1", "-1", "+1", " 1", "1 ", "\t1", "0x10", "1e3", "", "18446744073709551616",
                               "99999999999999999999999"}) {
        EXPECT_NE(parseError({"--frames", frames}).find("--frames"), std::string::npos) << "\"" << frames << "\"";
    }
    for (const char* shot : {"+3:a.png", "-3:a.png", "18446744073709551616:a.png"}) {
        EXPECT_NE(parseError({"--screenshot", shot}), "") << shot;
    }
    LaunchOptions options;
    ASSERT_EQ(parseError({"--frames", "18446744073709551615", "--screenshot", "007:a.png"}, &options), "");
    EXPECT_EQ(options.frames, UINT64_MAX);
    EXPECT_EQ(options.screenshots.at(0).frame, 7u);

    const struct {
        const char* text;
        uint64_t largest;
        bool taken;
        uint64_t value;
    } numbers[] = {
        {"255", 255, true, 255},   {"256", 255, false, 0}, {"0", 0, true, 0},
        {"1", 0, false, 0},        {"4294967295", UINT32_MAX, true, UINT32_MAX},
        {"4294967296", UINT32_MAX, false, 0}, {"00000000000000000000000042", 100, true, 42},
        {"18446744073709551615", UINT64_MAX, true, UINT64_MAX},
        {"18446744073709551620", UINT64_MAX, false, 0},
    };
    for (const auto& n : numbers) {
        uint64_t value = 12345;
        EXPECT_EQ(LaunchOptions::parseWholeNumber(n.text, n.largest, &value), n.taken) << n.text;
        EXPECT_EQ(value, n.taken ? n.value : 12345u) << n.text;
    }
}

// The run's world: a given seed in every run; headless, the seed the game's generator starts
// from, so a headless run and a touch script replay the same world as ever; in a window, a new
// one per launch.
TEST(LaunchOptionsTest, TheWorldsSeedIsGivenFixedHeadlessAndNewInAWindow) {
    LaunchOptions given;
    ASSERT_EQ(parseError({"--seed", "4294967295"}, &given), "");
    EXPECT_EQ(given.worldSeed(true), 4294967295u);
    EXPECT_EQ(given.worldSeed(false), 4294967295u);
    ASSERT_EQ(parseError({"--seed", "0"}, &given), "");
    EXPECT_EQ(given.worldSeed(false), 0u);

    const LaunchOptions plain;
    EXPECT_EQ(plain.worldSeed(true), 1u);
    EXPECT_EQ(plain.worldSeed(true), 1u);
    // Draws from the system's entropy: eight launches don't all share one world.
    const uint32_t first = plain.worldSeed(false);
    bool another = false;
    for (int launch = 0; launch < 7; ++launch) another = another || plain.worldSeed(false) != first;
    EXPECT_TRUE(another);
}

}  // namespace
