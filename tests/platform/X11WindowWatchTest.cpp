#include "tovik/platform/linux/X11WindowWatch.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {

// A write to an X server that has gone raises SIGPIPE, whose default action would end the game
// before the write could fail. While a watch exists the write fails instead, and the signal's
// own disposition comes back with the watch's end. Run in a child of its own: on failure the
// signal ends that child, not the test program.
TEST(X11WindowWatchTest, AWriteToAPeerThatHasGoneFailsInsteadOfEndingTheProcess) {
    EXPECT_EXIT(
        {
            signal(SIGPIPE, SIG_DFL);
            int ends[2];
            if (pipe(ends) != 0) _exit(3);
            close(ends[0]);
            {
                tovik::X11WindowWatch watch;
                const bool failed = write(ends[1], "x", 1) == -1 && errno == EPIPE;
                if (!failed) _exit(1);
            }
            struct sigaction after {};
            sigaction(SIGPIPE, nullptr, &after);
            _exit(after.sa_handler == SIG_DFL ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
