/*
 * Keeps the installed clock in one file-level pointer, which setCurrent replaces.
 */
#include "tovik/platform/Clock.h"

namespace tovik {

namespace {
Clock* s_currentClock = nullptr;
}

Clock* Clock::getCurrent() { return s_currentClock; }

void Clock::setCurrent(Clock* clock) { s_currentClock = clock; }

}  // namespace tovik
