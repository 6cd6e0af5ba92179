#include "TerminationSignals.h"

#include <signal.h>

#include "tovik/platform/Application.h"
#include "tovik/platform/linux/KeptFileLock.h"

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

constexpr size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];

volatile sig_atomic_t s_requested = 0;
struct sigaction s_previous[kSignalCount];
// Which signals the handler took over: not one the caller set to be ignored.
bool s_taken[kSignalCount] = {};
bool s_installed = false;

bool isIgnored(const struct sigaction& disposition) {
    return (disposition.sa_flags & SA_SIGINFO) == 0 && disposition.sa_handler == SIG_IGN;
}

// Async-signal-safe: a flag, and for a repeated request the default action.
void onSignal(int number) {
    if (s_requested != 0) {
        signal(number, SIG_DFL);
        raise(number);
        return;
    }
    s_requested = 1;
}

}  // namespace

TerminationSignals::TerminationSignals() {
    if (s_installed) return;
    s_requested = 0;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted calls go on: the main loop looks at the flag at its next pass.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kSignalCount; ++i) {
        // One the caller set to be ignored stays ignored: nohup ignores SIGHUP, and a shell that
        // isn't interactive starts its background jobs with SIGINT ignored, so that they outlive
        // the terminal or its Ctrl-C.
        s_taken[i] = sigaction(kSignals[i], nullptr, &s_previous[i]) == 0 && !isIgnored(s_previous[i]) &&
                     sigaction(kSignals[i], &action, nullptr) == 0;
    }
    s_installed = true;
    // A save waiting for the lock of a folder that a stopped copy of the game holds stops waiting,
    // and the launch stops between its steps.
    tovik::KeptFileLock::setRunEnding(&TerminationSignals::requested);
    tovik::Application::setEndRequestedQuery(&TerminationSignals::requested);
}

TerminationSignals::~TerminationSignals() {
    if (!s_installed) return;
    tovik::Application::setEndRequestedQuery(nullptr);
    tovik::KeptFileLock::setRunEnding(nullptr);
    for (size_t i = 0; i < kSignalCount; ++i) {
        if (s_taken[i]) sigaction(kSignals[i], &s_previous[i], nullptr);
        s_taken[i] = false;
    }
    s_installed = false;
    s_requested = 0;
}

bool TerminationSignals::requested() { return s_requested != 0; }
