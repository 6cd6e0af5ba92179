/*
 * Loads a touch script through a size-capped file read, turns each line into an Entry, and stably
 * sorts the entries by tick. The deliver calls then walk a cursor through the sorted entries, so
 * each entry is handed over once, at the first call whose tick reaches it. Loading resets that
 * cursor. Ticks passed to deliver should not go down, because the cursor never moves back.
 */
#include "tovik/platform/linux/TouchScript.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "tovik/platform/linux/RegularFile.h"
#include "tovik/platform/linux/TKEAGLView.h"

namespace tovik {

namespace {
// A script is hand-written or generated for a test; anything larger is a mistake.
constexpr size_t kMaxScriptBytes = 4 * 1024 * 1024;

// Leaves *phase untouched when the name is unknown. The caller treats false as a malformed line.
bool phaseFromName(const std::string& name, EventTouch::EventCode* phase) {
    if (name == "began") *phase = EventTouch::EventCode::BEGAN;
    else if (name == "moved") *phase = EventTouch::EventCode::MOVED;
    else if (name == "ended") *phase = EventTouch::EventCode::ENDED;
    else if (name == "cancelled") *phase = EventTouch::EventCode::CANCELLED;
    else return false;
    return true;
}
}  // namespace

bool TouchScript::load(const std::string& path, std::string* error) {
    std::string text;
    switch (RegularFile::read(path, kMaxScriptBytes, text)) {
        case RegularFile::Outcome::Read:
            return parse(text, error);
        case RegularFile::Outcome::TooLarge:
            if (error) *error = path + " is larger than 4 MiB";
            return false;
        case RegularFile::Outcome::NotRegular:
            if (error) *error = path + " is not a regular file";
            return false;
        // Missing and Unreadable share the generic "can't read" message below.
        case RegularFile::Outcome::Missing:
        case RegularFile::Outcome::Unreadable:
            break;
    }
    if (error) *error = "can't read " + path;
    return false;
}

bool TouchScript::parse(const std::string& text, std::string* error) {
    // Resetting first means a failed parse leaves an empty script, not the previous one.
    _entries.clear();
    _next = 0;
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        const size_t first = line.find_first_not_of(" \t\r");
        // Lines that are empty, all whitespace, or whose first non-blank character is '#' are
        // skipped but still counted, so error line numbers match the file.
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream fields(line);
        Entry entry;
        std::string phase;
        long long tick = 0;
        long long id = 0;
        // Any sixth field lands in rest and makes the line malformed. For example, "30 began 1
        // 187.5 400 9" is rejected.
        std::string rest;
        // Read as signed: an unsigned read would take "-1" as a huge tick.
        if (!(fields >> tick >> phase >> id >> entry.touch.x >> entry.touch.y) || (fields >> rest) || tick < 1 || !phaseFromName(phase, &entry.phase) || !std::isfinite(entry.touch.x) ||
            !std::isfinite(entry.touch.y)) {
            if (error) *error = "touch script line " + std::to_string(lineNumber) + ": expected TICK PHASE ID X Y";
            // Entries from earlier good lines are dropped, so a script is kept whole or not at
            // all.
            _entries.clear();
            return false;
        }
        entry.tick = static_cast<uint64_t>(tick);
        entry.touch.identity = static_cast<intptr_t>(id);
        _entries.push_back(entry);
    }
    // The sort is stable, so "5 ended 1 …" written before "5 began 2 …" is still delivered first
    // within tick 5.
    std::stable_sort(_entries.begin(), _entries.end(),
                     [](const Entry& a, const Entry& b) { return a.tick < b.tick; });
    return true;
}

void TouchScript::deliver(uint64_t tick, TKEAGLView* view) {
    deliver(tick, [view](EventTouch::EventCode phase, const std::vector<PlatformTouch>& touches) {
        if (view != nullptr) view->handleTouches(phase, touches);
    });
}

void TouchScript::deliver(uint64_t tick, const GLHost::TouchHandler& sink) {
    // An entry is due when its tick is at or below the given tick. Calling with tick 30 delivers
    // every entry up to 30, and calling with 30 again delivers none.
    while (_next < _entries.size() && _entries[_next].tick <= tick) {
        const Entry& entry = _entries[_next++];
        // Each touch goes out alone, as a one-element list. With an empty sink the entry is still
        // consumed.
        if (sink) sink(entry.phase, {entry.touch});
    }
}

}  // namespace tovik
