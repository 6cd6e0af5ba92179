#include "zamber/utils/URLOpener.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "tovik/platform/linux/PlatformLog.h"
#include "tovik/platform/linux/RunLoop.h"

extern char** environ;

namespace {

URLOpener* s_installed = nullptr;

// An open handed to xdg-open, waiting for its end.
struct Open {
    pid_t pid;
    std::string program;
    std::string url;
    URLOpener::Answer answer;
};

// Logs what became of an open of `url` (`failure` says why it didn't open, "" when it did) and
// answers: now, from a timer of the main run loop, or later from the loop when asked during the
// open itself.
void tell(const std::string& url, const std::string& failure, URLOpener::Answer answer, bool answerNow = false) {
    if (failure.empty()) {
        tovik::platformLog("opened %s in the browser", url.c_str());
    } else {
        tovik::platformLog("can't open %s in the browser: %s", url.c_str(), failure.c_str());
    }
    if (!answer) return;
    auto call = [answer = std::move(answer), failure] { answer(failure.empty(), failure); };
    if (answerNow) {
        call();
    } else {
        tovik::RunLoop::getMain()->post(std::move(call));
    }
}

// Why `program`, ended with `status` as waitpid gives it, didn't open what it was given; "" when
// it did. The meanings are xdg-open's own exit statuses.
std::string failureOf(const std::string& program, int status) {
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        return program + " was ended by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
    }
    if (!WIFEXITED(status)) return program + " ended in an unknown way";
    switch (WEXITSTATUS(status)) {
        case 0: return "";
        case 1: return program + " refused the address (status 1)";
        case 2: return program + " found nothing at the address (status 2)";
        case 3: return program + " found no application to open web pages (status 3)";
        case 4: return program + " couldn't get the browser to open it (status 4)";
        default: return program + " failed with status " + std::to_string(WEXITSTATUS(status));
    }
}

// Looks for the end of `open` on the main run loop, a few times a second, without ever blocking
// it: xdg-open may run as long as the browser it starts.
void watch(std::shared_ptr<Open> open) {
    tovik::RunLoop::getMain()->scheduleTimer(XdgOpenLauncher::kWatchSeconds, [open] {
        int status = 0;
        pid_t ended = 0;
        do {
            ended = waitpid(open->pid, &status, WNOHANG);
        } while (ended < 0 && errno == EINTR);
        if (ended == 0) {
            watch(open);
        } else if (ended < 0) {
            const std::string failure = open->program + "'s end can't be read (" + std::strerror(errno) + ")";
            tell(open->url, failure, std::move(open->answer), true);
        } else {
            tell(open->url, failureOf(open->program, status), std::move(open->answer), true);
        }
    });
}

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

bool XdgOpenLauncher::openURL(const std::string& url, Answer answer) {
    if (!isWebURL(url)) {
        tell(url, "only http and https addresses open there", std::move(answer));
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The game ignores SIGXFSZ for itself (a save past a file-size limit fails and is logged);
    // xdg-open and the browser it starts get the default action, as from a shell.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    std::string program = _program;
    std::string argument = url;
    char* const argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        tell(url, _program + " can't run (" + std::strerror(error) + ")", std::move(answer));
        return false;
    }
    tovik::platformLog("opening %s in the browser", url.c_str());
    watch(std::make_shared<Open>(Open{pid, _program, url, std::move(answer)}));
    return true;
}
