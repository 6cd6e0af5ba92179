#include "tovik/platform/linux/PlatformLog.h"

#include <cstdarg>
#include <cstdio>

namespace tovik {

void platformLog(const char* format, ...) {
    char message[4096];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    std::fprintf(stderr, "vantrel: %s\n", message);
}

}  // namespace tovik
