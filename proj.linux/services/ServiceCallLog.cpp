#include "services/ServiceCallLog.h"

#include <cstdio>
#include <fstream>

#include "tovik/platform/linux/PlatformLog.h"
#include "tovik/platform/linux/PlatformPaths.h"

std::string ServiceCallLog::path() { return tovik::PlatformPaths::cachesDirectory() + "/" + kFileName; }

void ServiceCallLog::record(const std::string& service, const std::string& call, const std::string& arguments) {
    static bool s_reportedFailure = false;
    const std::string directory = tovik::PlatformPaths::cachesDirectory();
    tovik::PlatformPaths::makeDirectories(directory);
    std::ofstream out(path(), std::ios::app);
    out << service << ' ' << call;
    if (!arguments.empty()) out << ' ' << arguments;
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
