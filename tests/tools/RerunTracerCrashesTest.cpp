// tools/rerun-tracer-crashes.sh, as the sanitizer stage of CI runs it after a failed suite: over
// a build directory whose last CTest run recorded failed tests and their output. A test runs once
// more only when its output shows the leak checker's tracer crashing at exit and nothing else
// wrong; any real failure in the output (a failed check, a sanitizer's report) fails the stage
// without a second run that might pass and hide it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/GameProcess.h"
#include "platform/ScratchDirectory.h"

namespace {

using tovik::testing::ScratchDirectory;

// What the leak checker prints when its tracer crashes at a process's exit.
const std::string kTracerCrash =
    "Tracer caught signal 11: addr=0x7f2a1c000010 pc=0x55d0c4a1b2c3 sp=0x7f2a1bffed40\n"
    "==4242==LeakSanitizer has encountered a fatal error.\n"
    "==4242==HINT: For debugging, try setting environment variable LSAN_OPTIONS=verbosity=1:log_threads=1\n"
    "==4242==HINT: LeakSanitizer does not work under ptrace (strace, gdb, etc)\n";

// A test that passed, as GoogleTest reports it, before anything happened at exit.
std::string passed(const std::string& name) {
    return "[ RUN      ] " + name + "\n[       OK ] " + name + " (12 ms)\n[  PASSED  ] 1 test.\n";
}

struct FailedTest {
    std::string name;
    std::string output;
};

// A build directory as CTest leaves it after a run in which `failed` failed: the list of failed
// tests, the log of their output, and test definitions whose second run leaves a mark.
void recordRun(const ScratchDirectory& build, const std::vector<FailedTest>& failed) {
    std::string list;
    std::string log = "Start testing: Dec 14 00:18 UTC\n----------------------------------------------------------\n";
    std::string tests;
    int number = 0;
    for (const FailedTest& test : failed) {
        ++number;
        const std::string index = std::to_string(number) + "/" + std::to_string(failed.size());
        list += std::to_string(number) + ":" + test.name + "\n";
        log += index + " Testing: " + test.name + "\n" + index + " Test: " + test.name + "\n" +
               "Command: \"/bin/false\"\nDirectory: " + build.path() + "\n\"" + test.name +
               "\" start time: Dec 14 00:18 UTC\nOutput:\n"
               "----------------------------------------------------------\n" +
               test.output + "<end of output>\nTest time =   0.10 sec\n"
               "----------------------------------------------------------\nTest Failed.\n";
        tests += "add_test([=[" + test.name + "]=] \"/bin/sh\" \"-c\" \"echo " + test.name + " >> '" + build.path() +
                 "/reran'\")\n";
    }
    build.write("Testing/Temporary/LastTestsFailed.log", list);
    build.write("Testing/Temporary/LastTest.log", log);
    build.write("CTestTestfile.cmake", tests);
}

TEST(RerunTracerCrashesTest, OnlyATracerCrashWithNothingElseWrongRunsAgain) {
    const std::string realFailures[] = {
        "[ RUN      ] Suite.Case\n../tests/x/CaseTest.cpp:12: Failure\nExpected equality of these values:\n"
        "[  FAILED  ] Suite.Case (3 ms)\n",
        "[  FAILED  ] 1 test, listed below:\n",
        "../tests/x/CaseTest.cpp:40: Failure\nValue of: saved\n  Actual: false\n",
        "=================================================================\n"
        "==4242==ERROR: AddressSanitizer: heap-use-after-free on address 0x602000000010\n",
        "==4242==ERROR: LeakSanitizer: detected memory leaks\n\nDirect leak of 24 byte(s) in 1 object(s)\n",
        "../tovik/tovik/2d/Node.cpp:88:17: runtime error: signed integer overflow\n",
        "SUMMARY: UndefinedBehaviorSanitizer: undefined-behavior ../tovik/tovik/2d/Node.cpp:88:17\n",
        // A crash the sanitizer caught while it was already reporting: no report follows.
        "AddressSanitizer:DEADLYSIGNAL\nAddressSanitizer: nested bug in the same thread, aborting.\n",
    };
    const std::string script = std::string(TOVIK_SOURCE_DIR) + "/tools/rerun-tracer-crashes.sh";
    auto runScript = [&](const ScratchDirectory& build) {
        return runGameProcess("bash '" + script + "' '" + build.path() + "'");
    };

    {
        SCOPED_TRACE("a tracer crash alone, in two tests");
        ScratchDirectory build;
        recordRun(build, {{"Suite.One", passed("Suite.One") + kTracerCrash},
                          {"Suite.Two", kTracerCrash + passed("Suite.Two")}});
        const GameProcessOutcome outcome = runScript(build);
        EXPECT_EQ(outcome.status, 0) << outcome.output;
        EXPECT_EQ(tovik::testing::readFile(build / "reran"), "Suite.One\nSuite.Two\n") << outcome.output;
    }
    for (const std::string& failure : realFailures) {
        SCOPED_TRACE(failure);
        for (const bool beforeTheCrash : {true, false}) {
            ScratchDirectory build;
            recordRun(build, {{"Suite.One", passed("Suite.One") + kTracerCrash},
                              {"Suite.Case", beforeTheCrash ? failure + kTracerCrash : kTracerCrash + failure}});
            const GameProcessOutcome outcome = runScript(build);
            EXPECT_EQ(outcome.status, 1) << outcome.output;
            EXPECT_FALSE(std::filesystem::exists(build / "reran")) << "ran again: " << outcome.output;
        }
    }
    {
        SCOPED_TRACE("a failure without the tracer's crash");
        ScratchDirectory build;
        recordRun(build, {{"Suite.Case", realFailures[0]}});
        const GameProcessOutcome outcome = runScript(build);
        EXPECT_EQ(outcome.status, 1) << outcome.output;
        EXPECT_FALSE(std::filesystem::exists(build / "reran")) << outcome.output;
    }
}

}  // namespace
