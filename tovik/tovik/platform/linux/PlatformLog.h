#pragma once
// The platform's own logging call, for messages of the platform layer that are not the engine's
// log: one formatted line to standard error, prefixed with the program's name, written whole
// however long.
//
// Messages carry text from outside (paths, a pushed item, a server's answer), so every line is
// written through escapeLogText: nothing in it can start a line of its own or reach the terminal
// as a control sequence.

#include <string>

namespace tovik {

void platformLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The text with everything a terminal or a line-based reader could take for more than text
// written as a backslash escape: "\\" for a backslash, "\n", "\r" and "\t", and "\xHH" for every
// byte of another control character (C0, DEL, and C1 in its UTF-8 form) and for each byte that
// isn't part of well-formed UTF-8. Other characters, however far beyond ASCII, are kept.
std::string escapeLogText(const std::string& text);

}  // namespace tovik
