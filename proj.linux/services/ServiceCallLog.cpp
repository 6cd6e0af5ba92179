#include "services/ServiceCallLog.h"

#include <cstdio>
#include <fstream>

#include "tovik/platform/linux/PlatformLog.h"
#include "tovik/platform/linux/PlatformPaths.h"

namespace {

// Text from outside (a pushed item, a key from the command line) keeps to its own line: a line
// break, another control character or a backslash is written as a backslash escape, so no value
// can start a line of its own.
std::string escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", byte);
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string ServiceCallLog::path() { return tovik::PlatformPaths::cachesDirectory() + "/" + kFileName; }

void ServiceCallLog::record(const std::string& service, const std::string& call, const std::string& arguments) {
    static bool s_reportedFailure = false;
    const std::string directory = tovik::PlatformPaths::cachesDirectory();
    tovik::PlatformPaths::makeDirectories(directory);
    std::ofstream out(path(), std::ios::app);
    out << escaped(service) << ' ' << escaped(call);
    if (!arguments.empty()) out << ' ' << escaped(arguments);
    out << '\n';
    out.flush();
    if (!out && !s_reportedFailure) {
        s_reportedFailure = true;
        tovik::platformLog("can't write the service log %s", path().c_str());
    }
}

std::vector<std::string> ServiceCallLog::readLines() {
    std::vector<std::string> lines;
    std::ifstream in(path());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}
