#pragma once
// The platform's own logging call, for messages of the platform layer that are not the engine's
// log: one formatted line to standard error, prefixed with the program's name.

namespace tovik {

void platformLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace tovik
