#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "platform/ScratchDirectory.h"
#include "fixtures/GameProcess.h"

namespace {

// Runs the game headless for a few frames and returns what it logged: its own lines on standard
// error, without those of the audio libraries (OpenAL's backends write theirs there when no
// sound device answers, as on a machine without one).
std::string runGame(const std::string& environment, const std::string& home) {
    const std::string command =
        kWithoutExitLeakCheck + environment + " " + TOVIK_BUILD_DIR + "/vantrel --headless --frames 3 --home " + home + " 2>&1 >/dev/null";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    std::array<char, 4096> buffer{};
    while (size_t read = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), read);
    pclose(pipe);
    std::istringstream lines(output);
    std::string logged;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("vantrel: ", 0) == 0) logged += line + "\n";
    }
    return logged;
}

size_t count(const std::string& text, const std::string& line) {
    size_t found = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size())) ++found;
    return found;
}

// The launch starts Game Center, and the configured answer of the platform reaches the game's
// authentication handler once, said in words: a sign-in that succeeded shows no error.
class GameRunServicesTest : public GameProcessTest {};

TEST_F(GameRunServicesTest, LaunchAuthenticatesAsConfigured) {
    tovik::testing::ScratchDirectory home;
    const std::string signedIn = runGame("VANTREL_GAMECENTER=signed-in", home.path());
    EXPECT_EQ(count(signedIn, "Game Center: signed in\n"), 1u) << signedIn;
    EXPECT_EQ(signedIn.find("error"), std::string::npos) << signedIn;
    EXPECT_EQ(signedIn.find("(null)"), std::string::npos) << signedIn;

    const std::string failed = runGame("VANTREL_GAMECENTER=failed", home.path());
    EXPECT_EQ(count(failed, "Game Center: signing in failed: Error Domain=GKErrorDomain Code=3 "), 1u) << failed;
    EXPECT_EQ(failed.find("(null)"), std::string::npos) << failed;
}

// A FIFO where the launch reads the device token, the service log or the legacy user defaults
// never holds the launch up: it is named as what it is, left where it is, and the run goes on
// without it to its last frame.
TEST_F(GameRunServicesTest, FifosWhereTheLaunchReadsAreNamedAndLeftAlone) {
    const struct {
        const char* directory;
        const char* file;
        const char* message;
    } places[] = {
        {"config", "device-token", "config/device-token is a FIFO"},
        {"caches", "services.log", "caches/services.log is a FIFO, not a regular file"},
        {"caches", "UserDefault.xml", "caches/UserDefault.xml is a FIFO"},
    };
    for (const auto& place : places) {
        tovik::testing::ScratchDirectory home;
        const std::string directory = home.path() + "/" + place.directory;
        const std::string fifo = directory + "/" + place.file;
        std::filesystem::create_directories(directory);
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0) << fifo;
        // A run that waits on the FIFO is ended by `timeout` and fails here.
        const GameProcessOutcome run = runGameProcess(std::string(kWithoutExitLeakCheck) + "timeout -k 5 300 " +
                                                      TOVIK_BUILD_DIR + "/vantrel --headless --frames 3 --home " +
                                                      home.path());
        EXPECT_EQ(run.status, 0) << place.file << ": " << run.output;
        EXPECT_NE(run.output.find(place.message), std::string::npos) << place.file << ": " << run.output;
        EXPECT_EQ(std::filesystem::symlink_status(fifo).type(), std::filesystem::file_type::fifo) << place.file;
    }
}

}  // namespace
