#pragma once
// Work that other threads hand to the main thread (the music player's "finished" report). The
// platform's run loop drains it once per pass; tests drain it themselves.

#include <functional>

namespace tovik {

class AOMainQueue {
public:
    // Safe from any thread.
    static void post(std::function<void()> work);
    // Runs, on the calling thread, everything posted before the call; returns how many ran.
    static int drain();
};

}  // namespace tovik
