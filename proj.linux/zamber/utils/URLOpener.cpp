#include "zamber/utils/URLOpener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "tovik/platform/linux/PlatformLog.h"

extern char** environ;

namespace {

URLOpener* s_installed = nullptr;

bool isHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

}  // namespace

URLOpener* URLOpener::getCurrent() {
    static XdgOpenLauncher s_xdgOpen;
    return s_installed != nullptr ? s_installed : &s_xdgOpen;
}

void URLOpener::setCurrent(URLOpener* opener) { s_installed = opener; }

bool URLOpener::isWebURL(const std::string& url) {
    size_t hostStart = 0;
    if (url.compare(0, 7, "http://") == 0) {
        hostStart = 7;
    } else if (url.compare(0, 8, "https://") == 0) {
        hostStart = 8;
    } else {
        return false;
    }
    const size_t hostEnd = url.find_first_of("/?#", hostStart);
    const std::string authority = url.substr(hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart);
    const size_t colon = authority.find(':');
    const std::string host = authority.substr(0, colon);
    if (host.empty() || host.front() == '-' || host.front() == '.') return false;
    for (char c : host) {
        if (!isHostCharacter(c)) return false;
    }
    if (colon != std::string::npos) {
        const std::string port = authority.substr(colon + 1);
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
    }
    for (char c : url) {
        if (c <= 0x20 || c >= 0x7f || std::strchr("\"<>\\^`{|}", c) != nullptr) return false;
    }
    return true;
}

bool XdgOpenLauncher::openURL(const std::string& url) {
    if (!isWebURL(url)) return false;
    tovik::platformLog("open %s", url.c_str());

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::string program = _program;
    std::string argument = url;
    char* const argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        tovik::platformLog("can't run %s: %s", program.c_str(), std::strerror(error));
        return false;
    }
    // The child may run as long as the browser it starts; reap it off the main thread.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}
