#pragma once
// Scripted touches for headless runs: a text file of lines
//
//     TICK PHASE ID X Y        e.g.  "30 began 1 187.5 400"
//
// TICK is the display-link tick (from 1) before which the touch is delivered, PHASE one of
// began, moved, ended, cancelled, ID any whole number naming the finger, X and Y the position
// in view points (y downward). Blank lines and lines starting with '#' are skipped. Touches go
// in through the platform view's touch entry point, so the touch slots are exercised as by a
// real finger.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tovik/platform/linux/GLHost.h"

namespace tovik {

class TKEAGLView;

class TouchScript {
public:
    struct Entry {
        uint64_t tick = 0;
        EventTouch::EventCode phase = EventTouch::EventCode::BEGAN;
        PlatformTouch touch;
    };

    // Reads a script; false with `error` naming the line on anything malformed.
    bool load(const std::string& path, std::string* error);
    bool parse(const std::string& text, std::string* error);

    // Delivers, in file order, the entries due before tick `tick`.
    void deliver(uint64_t tick, TKEAGLView* view);
    // The same, handing each touch to `sink` (which may pass it on to the view or keep it).
    void deliver(uint64_t tick, const GLHost::TouchHandler& sink);

    const std::vector<Entry>& getEntries() const { return _entries; }

private:
    std::vector<Entry> _entries;  // sorted by tick, file order kept within a tick
    size_t _next = 0;
};

}  // namespace tovik
