/*
 * Runs the built game as a child process pointed at one VirtualDisplay, finds its window there and
 * turns places given as fractions of the game's frame into pointer events on that window. launch()
 * builds the child's environment and starts it; start() adds the wait for the window and its
 * focus, and sets `_window`, which frame(), picture() and the pointer methods need. running()
 * reaps the child once it ends and keeps its wait status, so every later wait reads that status.
 * The wait methods all poll at the same interval against their own deadlines.
 */
#include "GameInWindow.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "tovik/platform/Image.h"

extern char** environ;

namespace window_testing {

namespace {

// The game as built, under the build directory the build passes in.
const std::string kExecutable = std::string(TOVIK_BUILD_DIR) + "/vantrel";
// One poll interval for every wait here.
constexpr auto kPoll = std::chrono::milliseconds(20);

// The prefixes passed all end in '=', so a variable matches only by its whole name.
bool startsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

}  // namespace

GameInWindow::GameInWindow(VirtualDisplay& display) : _display(display) {}

GameInWindow::~GameInWindow() {
    // running() reaps a game that has ended already, so only a live one is killed.
    if (_pid > 0 && running()) {
        kill(_pid, SIGCONT);
        kill(_pid, SIGKILL);
        // Reaped here so no ended child is left behind.
        waitpid(_pid, nullptr, 0);
    }
}

bool GameInWindow::start(std::string* error) {
    if (!launch(error)) return false;
    const auto deadline = std::chrono::steady_clock::now() + kStateDeadline;
    // The loop also ends when the game exits first, which leaves `_window` at 0.
    while (std::chrono::steady_clock::now() < deadline && running()) {
        _window = _display.findWindow("Vantrel");
        if (_window != 0) break;
        std::this_thread::sleep_for(kPoll);
    }
    if (_window == 0) {
        *error = "the game's window never came; its output:\n" + output();
        return false;
    }
    // As a window manager does with a new window.
    _display.focus(_window);
    return true;
}

bool GameInWindow::launch(std::string* error, const std::vector<std::string>& extraEnvironment) {
    // The test's own environment, less what would send the game elsewhere: the headless GL
    // platform the tests run on, another display, another video driver.
    std::vector<std::string> environment;
    // The sanitizer's options as the test has them, without their name, kept so they can be passed
    // on with one more.
    std::string sanitizer;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (startsWith(*entry, "EGL_PLATFORM=") || startsWith(*entry, "DISPLAY=") ||
            startsWith(*entry, "WAYLAND_DISPLAY=") || startsWith(*entry, "SDL_VIDEODRIVER=")) {
            continue;
        }
        if (startsWith(*entry, "ASAN_OPTIONS=")) {
            sanitizer = *entry + std::strlen("ASAN_OPTIONS=");
            continue;
        }
        environment.emplace_back(*entry);
    }
    // Every name dropped above is set again here for the test's own display, so the game never
    // inherits the test's value.
    environment.push_back("DISPLAY=" + _display.name());
    environment.push_back("SDL_VIDEODRIVER=x11");
    environment.push_back("ALSOFT_DRIVERS=null");
    // Ads that never show, so that no ad's view takes a click meant for the game.
    environment.push_back(
        "VANTREL_ADS=audience-banner=fail;network-banner=fail;audience-interstitial=fail;network-interstitial=fail");
    environment.push_back("VANTREL_SHARE_ANSWER=send");
    environment.push_back("VANTREL_OUTBOX=" + outboxPath());
    // The leak check at exit is left to the game's in-process tests (see fixtures/GameProcess.h).
    environment.push_back("ASAN_OPTIONS=" + sanitizer + (sanitizer.empty() ? "" : ":") + "detect_leaks=0");
    // Added last, after every entry set here.
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    std::vector<char*> envp;
    // The pointers point into `environment`'s strings, which must not change until execle has
    // copied them.
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    const std::string home = _home.path();
    const std::string log = _home / "output.log";
    // Everything the child needs is made before the fork, so it only opens the log, redirects and
    // execs.
    _pid = fork();
    if (_pid == 0) {
        // Truncated, so output() holds only this run's output.
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        execle(kExecutable.c_str(), kExecutable.c_str(), "--home", home.c_str(), static_cast<char*>(nullptr),
               envp.data());
        // Reached only when exec fails; the status then shows as exit status 127 in waitForExit().
        _exit(127);
    }
    if (_pid < 0) {
        *error = "can't start " + kExecutable;
        return false;
    }
    return true;
}

FrameRect GameInWindow::frame() const {
    FrameRect frame;
    int x = 0, y = 0, width = 0, height = 0;
    // A window that is gone or unknown gives an all-zero frame.
    if (!_display.geometry(_window, &x, &y, &width, &height)) return frame;
    // Compares the window's shape with the frame's by cross-multiplying. In a 1400 x 500 window
    // 1400·1334 ≥ 500·750, so the height rules: the frame is 281 x 500 at (559, 0). In a 400 x
    // 1300 window the width rules: 400 x 711 at (0, 294).
    if (static_cast<long>(width) * kFrameHeight >= static_cast<long>(height) * kFrameWidth) {
        frame.height = height;
        frame.width = static_cast<int>(static_cast<long>(kFrameWidth) * height / kFrameHeight);
    } else {
        frame.width = width;
        frame.height = static_cast<int>(static_cast<long>(kFrameHeight) * width / kFrameWidth);
    }
    // Relative to the window, not the screen: the window's own position from geometry() is not
    // used.
    frame.x = (width - frame.width) / 2;
    frame.y = (height - frame.height) / 2;
    return frame;
}

// Fractions are truncated to whole pixels: 0.5 of a 750-wide frame at x 0 is 375.
void GameInWindow::pointerAt(double fx, double fy, int* x, int* y) const {
    const FrameRect f = frame();
    *x = f.x + static_cast<int>(fx * f.width);
    *y = f.y + static_cast<int>(fy * f.height);
}

void GameInWindow::click(double fx, double fy) {
    int x = 0, y = 0;
    pointerAt(fx, fy, &x, &y);
    _display.click(_window, x, y);
}

void GameInWindow::press(double fx, double fy) {
    int x = 0, y = 0;
    pointerAt(fx, fy, &x, &y);
    _display.press(_window, x, y);
}

void GameInWindow::release(double fx, double fy) {
    int x = 0, y = 0;
    pointerAt(fx, fy, &x, &y);
    _display.release(_window, x, y);
}

bool GameInWindow::waitForPicture(const std::function<bool(const Picture&)>& done, Picture* last,
                                  std::chrono::seconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    Picture picture;
    bool reached = false;
    // A do-while, so one picture is always looked at, even once the game has ended or with a zero
    // deadline.
    do {
        picture = this->picture();
        // An empty picture (the window gone) never counts as reached.
        reached = picture.width > 0 && done(picture);
        if (!reached) std::this_thread::sleep_for(kPoll);
    } while (!reached && running() && std::chrono::steady_clock::now() < end);
    // Filled whether or not the state was reached, so a caller can keep what was last seen.
    if (last != nullptr) *last = std::move(picture);
    return reached;
}

int GameInWindow::logLineCount(const std::string& line) const {
    std::ifstream in(servicesLogPath());
    int count = 0;
    // Whole lines only; a log not yet made reads as no lines.
    for (std::string read; std::getline(in, read);) count += read == line ? 1 : 0;
    return count;
}

bool GameInWindow::waitForLogLine(const std::string& line, int count, std::chrono::seconds deadline) const {
    const auto end = std::chrono::steady_clock::now() + deadline;
    // A `count` of zero or less is met at once.
    while (logLineCount(line) < count) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(kPoll);
    }
    return true;
}

bool GameInWindow::waitForFile(const std::string& path, std::chrono::seconds deadline) const {
    const auto end = std::chrono::steady_clock::now() + deadline;
    // The path as given, not joined to the game's home.
    while (!std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(kPoll);
    }
    return true;
}

bool GameInWindow::running() {
    if (_pid <= 0) return false;
    int status = 0;
    const pid_t ended = waitpid(_pid, &status, WNOHANG);
    // Still running. Otherwise `ended` is the pid with a status, or -1 on an error, which keeps -1
    // as the status.
    if (ended == 0) return true;
    _exitStatus = ended == _pid ? status : -1;
    // Cleared so later calls answer false without waiting again and waitForExit() returns the kept
    // status.
    _pid = -1;
    return false;
}

int GameInWindow::waitForExit(std::chrono::seconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (running()) {
        if (std::chrono::steady_clock::now() > end) return -1;
        std::this_thread::sleep_for(kPoll);
    }
    return _exitStatus;
}

std::string GameInWindow::output() const {
    std::ifstream in(_home / "output.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void GameInWindow::keep(const Picture& picture, const std::string& name) {
    const std::string directory = std::string(TOVIK_BUILD_DIR) + "/window-pictures";
    std::filesystem::create_directories(directory);
    // Alpha starts at 255 in every pixel; the loop below copies only the three colour bytes.
    std::vector<uint8_t> rgba(static_cast<size_t>(picture.width) * picture.height * 4, 255);
    for (size_t i = 0; i < static_cast<size_t>(picture.width) * picture.height; ++i) {
        for (size_t c = 0; c < 3; ++c) rgba[i * 4 + c] = picture.rgb[i * 3 + c];
    }
    auto* image = new tovik::Image();
    // Written only when the image takes the data; the image is released either way.
    if (image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), picture.width, picture.height, 8)) {
        image->saveToFile(directory + "/" + name + ".png", true);
    }
    image->release();
}

}  // namespace window_testing
