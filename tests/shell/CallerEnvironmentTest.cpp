// The tests that start games run whatever the caller's environment holds: no variable left in it
// (TOVIK_WHOLE_PASS, say, exported by hand) makes one skip, so that no `make test` counts a
// game-process test it never ran as passed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fixtures/GameProcess.h"

namespace {

class CallerEnvironmentTest : public GameProcessTest {};

TEST_F(CallerEnvironmentTest, AGameProcessTestRunsWhateverTheCallerExported) {
    std::vector<char> program(4096);
    const ssize_t length = readlink("/proc/self/exe", program.data(), program.size() - 1);
    ASSERT_GT(length, 0);
    const GameProcessOutcome ran =
        runGameProcess("TOVIK_WHOLE_PASS=1 '" + std::string(program.data(), static_cast<size_t>(length)) +
                       "' --gtest_filter=HeadlessRunTest.BadCommandLinesGetUsageAndStatusTwo");
    EXPECT_EQ(ran.status, 0) << ran.output;
    EXPECT_NE(ran.output.find("[  PASSED  ] 1 test."), std::string::npos) << ran.output;
    EXPECT_EQ(ran.output.find("SKIPPED"), std::string::npos) << ran.output;
}

}  // namespace
