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

// The launch starts Game Center, and the configured answer of the platform reaches the game's
// authentication handler.
class GameRunServicesTest : public GameProcessTest {};

TEST_F(GameRunServicesTest, LaunchAuthenticatesAsConfigured) {
    tovik::testing::ScratchDirectory home;
    const std::string signedIn = runGame("VANTREL_GAMECENTER=signed-in", home.path());
    EXPECT_NE(signedIn.find(" - error = (null)\n"), std::string::npos) << signedIn;

    const std::string failed = runGame("VANTREL_GAMECENTER=failed", home.path());
    EXPECT_NE(failed.find(" - error = Error Domain=GKErrorDomain Code=3 "), std::string::npos) << failed;
    EXPECT_EQ(failed.find("(null)"), std::string::npos) << failed;
}

}  // namespace
