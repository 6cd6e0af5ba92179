/*
 * Checks that log() formats printf-style and writes the line to stdout after a "tovik: " prefix,
 * ending with a newline. The same line without the prefix goes to the hook installed by
 * setLogConsoleHook. Messages longer than 16380 characters are cut to that length.
 */
#include <gtest/gtest.h>

#include <string>

#include "tovik/base/Log.h"

namespace tovik {
namespace {

// Global because the hook is a plain function pointer that cannot capture; SetUp empties it before
// each test.
std::string s_hooked;
void recordHook(const char* message) { s_hooked += message; }

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_hooked.clear();
        setLogConsoleHook(&recordHook);
    }
    // Removes the hook so that later tests do not write into s_hooked.
    void TearDown() override { setLogConsoleHook(nullptr); }
};

TEST_F(LogTest, FormatsPrefixesAndHandsTheLineToTheConsole) {
    testing::internal::CaptureStdout();
    log("letter: %c, %d", 'x', 42);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tovik: letter: x, 42\n");
    EXPECT_EQ(s_hooked, "letter: x, 42\n");
}

TEST_F(LogTest, LongMessagesAreCutAt16380Characters) {
    const std::string message(20000, 'q');
    testing::internal::CaptureStdout();
    log("%s", message.c_str());
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "tovik: " + message.substr(0, 16380) + "\n");
    EXPECT_EQ(s_hooked, message.substr(0, 16380) + "\n");

    s_hooked.clear();
    // A message of exactly 16380 characters is the boundary case and must print whole.
    const std::string exact(16380, 'e');
    testing::internal::CaptureStdout();
    log("%s", exact.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tovik: " + exact + "\n");
}

TEST_F(LogTest, WithoutHookOnlyStdoutIsWritten) {
    setLogConsoleHook(nullptr);
    testing::internal::CaptureStdout();
    log("plain");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tovik: plain\n");
    EXPECT_TRUE(s_hooked.empty());
}

}  // namespace
}  // namespace tovik
