#include "tovik/base/Log.h"

#include <cstdarg>
#include <cstdio>

namespace tovik {

namespace {
LogConsoleHook s_consoleHook = nullptr;
}

void log(const char* format, ...) {
    if (format == nullptr) {
        return;
    }
    // Room for the longest message, its newline and the terminator.
    char buffer[kMaxLogLength + 2];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(buffer, kMaxLogLength + 1, format, args);
    va_end(args);
    if (length < 0) {
        length = 0;  // an encoding error: log an empty line rather than garbage
    } else if (length > kMaxLogLength) {
        length = kMaxLogLength;
    }
    buffer[length] = '\n';
    buffer[length + 1] = '\0';

    std::printf("tovik: %s", buffer);
    std::fflush(stdout);

    if (s_consoleHook != nullptr) {
        s_consoleHook(buffer);
    }
}

void setLogConsoleHook(LogConsoleHook hook) { s_consoleHook = hook; }

}  // namespace tovik
