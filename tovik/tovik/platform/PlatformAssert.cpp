/*
 * Prints a failed platform assertion's message, source and line to stderr, then aborts the
 * process.
 */
#include "tovik/platform/PlatformAssert.h"

#include <cstdio>
#include <cstdlib>

namespace tovik {

void platformAssertFailed(const char* message, const char* source, int line) {
    std::fprintf(stderr, "Assertion failed: %s (%s:%d)\n", message, source, line);
    std::fflush(stderr);
    std::abort();
}

}  // namespace tovik
