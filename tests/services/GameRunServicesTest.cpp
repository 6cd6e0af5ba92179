#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "platform/ScratchDirectory.h"
#include "fixtures/GameProcess.h"

namespace {

// Runs the game headless for a few frames and returns what it logged.
std::string runGame(const std::string& environment, const std::string& home) {
    const std::string command =
        kWithoutExitLeakCheck + environment + " " + TOVIK_BUILD_DIR + "/vantrel --headless --frames 3 --home " + home + " 2>&1 >/dev/null";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    std::array<char, 4096> buffer{};
    while (size_t read = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), read);
    pclose(pipe);
    return output;
}

size_t count(const std::string& text, const std::string& line) {
    size_t found = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size())) ++found;
    return found;
}

// The launch starts Game Center, and the configured answer of the platform reaches the game's
// authentication handler once, said in words: a sign-in that succeeded shows no error.
TEST(GameRunServicesTest, LaunchAuthenticatesAsConfigured) {
    tovik::testing::ScratchDirectory home;
    const std::string signedIn = runGame("VANTREL_GAMECENTER=signed-in", home.path());
    EXPECT_EQ(count(signedIn, "Game Center: signed in\n"), 1u) << signedIn;
    EXPECT_EQ(signedIn.find("error"), std::string::npos) << signedIn;
    EXPECT_EQ(signedIn.find("(null)"), std::string::npos) << signedIn;

    const std::string failed = runGame("VANTREL_GAMECENTER=failed", home.path());
    EXPECT_EQ(count(failed, "Game Center: signing in failed: Error Domain=GKErrorDomain Code=3 "), 1u) << failed;
    EXPECT_EQ(failed.find("(null)"), std::string::npos) << failed;
}

}  // namespace
