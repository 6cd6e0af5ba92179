/*
 * Appends one escaped line per service call to a file in the caches directory and reads the lines
 * back. record recomputes the path on each call, so it follows a changed caches directory. It
 * creates the directory, refuses a path that is not a regular file, and reports a failed write
 * once per process.
 */
#include "services/ServiceCallLog.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "tovik/platform/linux/PlatformLog.h"
#include "tovik/platform/linux/PlatformPaths.h"
#include "tovik/platform/linux/RegularFile.h"

std::string ServiceCallLog::path() { return tovik::PlatformPaths::cachesDirectory() + "/" + kFileName; }

void ServiceCallLog::record(const std::string& service, const std::string& call, const std::string& arguments) {
    // Set by the first failed write and never cleared, whichever path failed.
    static bool s_reportedFailure = false;
    const std::string directory = tovik::PlatformPaths::cachesDirectory();
    tovik::PlatformPaths::makeDirectories(directory);
    // Opening a FIFO in the log's place would wait for a reader: anything but a file is named
    // once and left alone, and the calls go unrecorded.
    static std::string s_refusedPath;
    // Only the last refused path is remembered; after the caches directory changes, the new path
    // is checked afresh.
    if (path() == s_refusedPath) return;
    mode_t found = 0;
    if (!tovik::RegularFile::isRegularOrAbsent(path(), &found)) {
        s_refusedPath = path();
        tovik::platformLog("the service log %s is %s, not a regular file: calls aren't recorded", path().c_str(),
                           tovik::RegularFile::describe(found));
        return;
    }
    // Append mode adds to the end, and the stream creates the file when it is absent.
    std::ofstream out(path(), std::ios::app);
    out << tovik::escapeLogText(service) << ' ' << tovik::escapeLogText(call);
    if (!arguments.empty()) out << ' ' << tovik::escapeLogText(arguments);
    out << '\n';
    out.flush();
    // Checked after the flush so that a failed write shows in the stream's state.
    if (!out && !s_reportedFailure) {
        s_reportedFailure = true;
        tovik::platformLog("can't write the service log %s", path().c_str());
    }
}

std::vector<std::string> ServiceCallLog::readLines() {
    std::vector<std::string> lines;
    std::string contents;
    tovik::RegularFile::read(path(), tovik::RegularFile::kNoCap, contents);
    std::istringstream in(contents);
    // getline drops each line's '\n'; a last line without one is still returned.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}
