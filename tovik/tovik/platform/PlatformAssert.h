#pragma once
// Assertions of the platform layer stay on in every build: they guard failures the engine can't
// continue from (no GL context, no framebuffer). They print the message, source and line, then
// abort.

namespace tovik {
[[noreturn]] void platformAssertFailed(const char* message, const char* source, int line);
}

#define TK_PLATFORM_ASSERT(condition, message, source)                        \
    do {                                                                      \
        if (!(condition)) ::tovik::platformAssertFailed(message, source, __LINE__); \
    } while (0)
