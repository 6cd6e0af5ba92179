#include "TerminationSignals.h"

#include <signal.h>

#include "tovik/platform/linux/KeptFileLock.h"

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

volatile sig_atomic_t s_requested = 0;
struct sigaction s_previous[sizeof kSignals / sizeof kSignals[0]];
bool s_installed = false;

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
    for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) sigaction(kSignals[i], &action, &s_previous[i]);
    s_installed = true;
    // A save waiting for the lock of a folder that a stopped copy of the game holds stops waiting.
    tovik::KeptFileLock::setRunEnding(&TerminationSignals::requested);
}

TerminationSignals::~TerminationSignals() {
    if (!s_installed) return;
    tovik::KeptFileLock::setRunEnding(nullptr);
    for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) sigaction(kSignals[i], &s_previous[i], nullptr);
    s_installed = false;
    s_requested = 0;
}

bool TerminationSignals::requested() { return s_requested != 0; }
