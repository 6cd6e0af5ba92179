#pragma once
// The built game run as its own process in a window on a VirtualDisplay, with a fresh home of
// its own, and what a test sees of it from outside: the window's pictures, its exit status, its
// output, and the files it keeps (the settings, the service log, the reported scores, the share
// outbox). Places in the window are given as fractions of the game's frame, which sits in the
// window with its shape kept (bars beside or above and below it). A game still running when the
// object goes is killed.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "VirtualDisplay.h"
#include "platform/ScratchDirectory.h"

namespace window_testing {

// The phone-4.7 frame the game draws by default.
constexpr int kFrameWidth = 750;
constexpr int kFrameHeight = 1334;

// Generous: the machine may be busy with many builds and tests at once.
constexpr std::chrono::seconds kStateDeadline{90};

struct FrameRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class GameInWindow {
public:
    explicit GameInWindow(VirtualDisplay& display);
    ~GameInWindow();
    GameInWindow(const GameInWindow&) = delete;
    GameInWindow& operator=(const GameInWindow&) = delete;

    // Starts the game and waits for its window, which then gets the focus; false with `error`
    // filled (and the game's output) when no window comes.
    bool start(std::string* error);
    // Starts the game and returns at once; false with `error` filled when it can't be started.
    // `environment` entries (NAME=VALUE) are added to the game's.
    bool launch(std::string* error, const std::vector<std::string>& environment = {});

    pid_t pid() const { return _pid; }
    unsigned long window() const { return _window; }
    Picture picture() const { return _display.pictureOf(_window); }
    // Where the frame sits in the window, as large as fits with its shape kept, centred.
    FrameRect frame() const;

    // The left button at a place of the frame (fractions of its width and height, from its top left).
    void click(double fx, double fy);
    void press(double fx, double fy);
    void release(double fx, double fy);

    // Polls the window's pictures until `done` holds for one; false at the deadline or once the
    // game has ended. `last` receives the last picture looked at.
    bool waitForPicture(const std::function<bool(const Picture&)>& done, Picture* last = nullptr,
                        std::chrono::seconds deadline = kStateDeadline);
    // Waits until the service log holds `line` (a whole line) at least `count` times.
    bool waitForLogLine(const std::string& line, int count = 1, std::chrono::seconds deadline = kStateDeadline) const;
    int logLineCount(const std::string& line) const;
    // Waits for a file under the game's home to exist.
    bool waitForFile(const std::string& path, std::chrono::seconds deadline = kStateDeadline) const;

    bool running();
    // Waits for the process to end; its wait status, or -1 at the deadline. Once it has ended,
    // its wait status at once.
    int waitForExit(std::chrono::seconds deadline = kStateDeadline);
    // What the game wrote on its standard output and error.
    std::string output() const;

    std::string settingsPath() const { return _home / "documents/settings.plist"; }
    std::string leaderboardsPath() const { return _home / "documents/leaderboards.plist"; }
    std::string outboxPath() const { return _home / "outbox"; }
    std::string servicesLogPath() const { return _home / "caches/services.log"; }

    // Writes a picture to <build>/window-pictures/<name>.png, to be looked at.
    static void keep(const Picture& picture, const std::string& name);

private:
    void pointerAt(double fx, double fy, int* x, int* y) const;

    VirtualDisplay& _display;
    tovik::testing::ScratchDirectory _home;
    pid_t _pid = -1;
    int _exitStatus = -1;
    unsigned long _window = 0;
};

}  // namespace window_testing
