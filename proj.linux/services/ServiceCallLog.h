#pragma once
// The record of what the application asked of the platform services that don't exist here (push
// registration, analytics, the offer wall) and of the launch's own steps: one line per call,
// "SERVICE CALL [ARGUMENTS]", appended to "services.log" in the caches directory, so a run can be
// checked afterwards. Text from outside (a pushed item, a key from the command line) is escaped
// in each field as on standard error (tovik::escapeLogText: "\n", "\x1b", "\xff", "\\"), so
// it never makes a line of its own nor reaches a terminal as a control sequence. Main thread
// only.

#include <string>
#include <vector>

class ServiceCallLog {
public:
    static constexpr const char* kFileName = "services.log";

    // Appends one line; a log that can't be written is named once on standard error and the
    // call goes on.
    static void record(const std::string& service, const std::string& call, const std::string& arguments = "");

    // The log file of the current caches directory.
    static std::string path();
    // The lines of the log file, oldest first; empty when there is none.
    static std::vector<std::string> readLines();
};
