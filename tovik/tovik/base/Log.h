#pragma once
// The engine's log call: one formatted line to standard output, also handed to the debug console.

namespace tovik {

// The longest message kept; anything beyond is cut before the newline is appended.
constexpr int kMaxLogLength = 16380;

// Formats with printf rules, cuts to kMaxLogLength characters, appends a newline, writes
// "tovik: " and the text to standard output (flushed), then passes the text with its newline to
// the console hook, if one is set.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Receives every logged message (with its trailing newline). The debug console installs one;
// nullptr removes it. Main thread only, like log itself.
using LogConsoleHook = void (*)(const char* message);
void setLogConsoleHook(LogConsoleHook hook);

}  // namespace tovik
